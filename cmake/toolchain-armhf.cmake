# Cross build for 32-bit ARM with hardware floating point (Raspberry Pi OS 32-bit) with Debian's
# cross compiler and the armhf development packages installed beside the native ones.
set(ORVENTO_CROSS_TRIPLET arm-linux-gnueabihf)
set(ORVENTO_CROSS_QEMU qemu-arm-static)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ORVENTO_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
