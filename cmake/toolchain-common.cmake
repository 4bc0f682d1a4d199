# Shared part of the ARM toolchain files: compilers, library search and the emulator that runs
# the built test executables on this machine. Included by toolchain-arm64.cmake and
# toolchain-armhf.cmake after they set ORVENTO_CROSS_TRIPLET and ORVENTO_CROSS_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ORVENTO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ORVENTO_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ORVENTO_CROSS_TRIPLET})

# The foreign libraries live in /usr/lib/<triplet>; programs (ccache, wx-config) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/lib/${ORVENTO_CROSS_TRIPLET} /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# wx-config of the target architecture: its flags name the target's include and library dirs.
set(wxWidgets_CONFIG_EXECUTABLE
    /usr/lib/${ORVENTO_CROSS_TRIPLET}/wx/config/gtk3-unicode-3.2 CACHE FILEPATH "")

# qemu-user runs the tests; the target's dynamic loader and libraries are found at their
# multiarch places, so no -L prefix is needed.
find_program(ORVENTO_QEMU ${ORVENTO_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVENTO_QEMU})
