# Cross build of the static ARMv5TE program for every Raspberry Pi on a
# 32-bit system, the Pi 1 and Zero included, packaged as armhf and as armel,
# with Debian's armel cross g++ (package g++-arm-linux-gnueabi). Why it is
# static and armel code: HACKING.md, "The static ARM program".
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
