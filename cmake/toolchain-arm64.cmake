# Cross build for 64-bit ARM (Raspberry Pi OS 64-bit) with Debian's cross compiler and the
# arm64 development packages installed beside the native ones (multiarch, no separate sysroot).
set(ORVENTO_CROSS_TRIPLET aarch64-linux-gnu)
set(ORVENTO_CROSS_QEMU qemu-aarch64-static)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ORVENTO_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
