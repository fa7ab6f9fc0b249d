# Shared by the toolchain files, for Debian's cross compilers: the GNU
# triple `cross_triple` names the compilers (with `cross_suffix` after
# them: mingw-w64's -posix) and the target's tree under /usr. Libraries and
# packages (a target's GoogleTest, say) come from that tree only; programs
# run at build time come from the host.
set(CMAKE_C_COMPILER ${cross_triple}-gcc${cross_suffix})
set(CMAKE_CXX_COMPILER ${cross_triple}-g++${cross_suffix})

set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
