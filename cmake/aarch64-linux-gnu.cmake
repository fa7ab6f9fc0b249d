# Cross build for 64-bit ARM Linux (arm64: a Raspberry Pi 3, 4, 5 or Zero 2 W
# on a 64-bit system) with Debian's cross g++ (package g++-aarch64-linux-gnu).
# Its programs and tests run here under qemu-user (package qemu-user) held
# to the oldest of those cores: the Cortex-A53 of the Pi 3 and Zero 2 W.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_triple aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
# The libraries of the cross tree alone: with libc6:arm64 installed beside
# amd64's (multiarch, for dh_shlibdeps), this machine's /etc/ld.so.cache
# would hand the cross tree's dynamic loader that package's C library, of
# another version, and the programs go wrong in strange ways.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -cpu cortex-a53 -L /usr/aarch64-linux-gnu
                                  -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
