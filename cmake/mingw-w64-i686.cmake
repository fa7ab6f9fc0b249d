# Cross build for 32-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-i686-posix). Its tests run here under Wine's 32-bit loader
# (package wine32:i386).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(cross_triple i686-w64-mingw32)
set(cross_suffix -posix)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
# No time stamp in the programs' PE header, so that the same sources link
# to the same bytes: the linker writes none, and the release programs are
# stripped as they are linked, since strip would write the time it strips.
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,--no-insert-timestamp)
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT -s)
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT -s)
