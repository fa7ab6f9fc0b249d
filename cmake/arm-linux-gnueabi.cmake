# Cross build for 32-bit ARM Linux, for every Raspberry Pi on a 32-bit
# system: the Pi 1, Zero and Zero W (ARMv6) as well as the Pi 2 and later.
# Packaged as armhf, the architecture that Raspberry Pi OS 32-bit installs,
# and as armel, Debian's own port to the Pi 1 and Zero.
#
# Debian's armhf compiler and C library are ARMv7 Thumb-2 code, which dies
# with SIGILL on an ARMv6 core. So the program is built instead by Debian's
# armel cross g++ (package g++-arm-linux-gnueabi), whose code and libraries
# are ARMv5TE, which every Pi runs, and linked -static, so that nothing of
# an ARMv7 C library is loaded at run time.
#
# The float ABI: armel passes floating-point arguments in integer registers
# (soft-float ABI), armhf in VFP registers. That convention only matters
# where code calls into a shared library built for the other one. A static
# program has no shared library and no dynamic loader: the kernel starts it
# as it is, so it runs on an armhf system like any other program.
#
# The programs and tests run here under qemu-user (package qemu-user) held
# to the oldest core: the Pi 1's ARM1176. No -L: a static program loads
# nothing from a sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(cross_triple arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
# Every program of the build, the tests' included, links statically (see
# QUILLMAP_STATIC in CMakeLists.txt).
set(QUILLMAP_STATIC ON)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm1176)
