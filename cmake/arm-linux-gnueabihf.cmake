# Cross build for 32-bit ARM Linux with hardware floating point (armhf:
# Raspberry Pi OS on any Pi from the 2 on) with Debian's cross g++ (package
# g++-arm-linux-gnueabihf). Its programs and tests run here under qemu-user
# (package qemu-user).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(cross_triple arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
