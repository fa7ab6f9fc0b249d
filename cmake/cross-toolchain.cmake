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

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CMAKE_RC_COMPILER ${cross_triple}-windres)
  # No time stamp in the programs' PE header, so that the same sources link
  # to the same bytes: the linker writes none, and the release programs are
  # stripped as they are linked, since strip would write the time it strips.
  set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,--no-insert-timestamp)
  set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT -s)
  set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT -s)
endif()
