# SPDX-License-Identifier: MIT
# Cross-builds for Linux on another processor with Debian's cross compilers,
# and runs what it builds (the tests, and GoogleTest's discovery of them)
# under qemu-user.
#
# REMOVE_ZEROS_CROSS_TRIPLET names the target as Debian's packages do:
# aarch64-linux-gnu, arm-linux-gnueabihf, i686-linux-gnu or s390x-linux-gnu.

# try_compile's projects read this file again, and need the target too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES REMOVE_ZEROS_CROSS_TRIPLET)

# The processor as `uname -m` names it there, and qemu's name for it.
if(REMOVE_ZEROS_CROSS_TRIPLET STREQUAL "aarch64-linux-gnu")
    set(CMAKE_SYSTEM_PROCESSOR aarch64)
    set(remove_zeros_qemu qemu-aarch64-static)
elseif(REMOVE_ZEROS_CROSS_TRIPLET STREQUAL "arm-linux-gnueabihf")
    set(CMAKE_SYSTEM_PROCESSOR armv7l)
    set(remove_zeros_qemu qemu-arm-static)
elseif(REMOVE_ZEROS_CROSS_TRIPLET STREQUAL "i686-linux-gnu")
    set(CMAKE_SYSTEM_PROCESSOR i686)
    set(remove_zeros_qemu qemu-i386-static)
elseif(REMOVE_ZEROS_CROSS_TRIPLET STREQUAL "s390x-linux-gnu")
    set(CMAKE_SYSTEM_PROCESSOR s390x)
    set(remove_zeros_qemu qemu-s390x-static)
else()
    message(FATAL_ERROR "REMOVE_ZEROS_CROSS_TRIPLET is '${REMOVE_ZEROS_CROSS_TRIPLET}'; "
        "set it to aarch64-linux-gnu, arm-linux-gnueabihf, i686-linux-gnu or s390x-linux-gnu")
endif()

set(CMAKE_SYSTEM_NAME Linux)

# GoogleTest's project enables C as well as C++.
set(CMAKE_C_COMPILER ${REMOVE_ZEROS_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${REMOVE_ZEROS_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${REMOVE_ZEROS_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A full path, since the tests start the program through it with posix_spawn,
# which does not search PATH. -L points qemu at the target's dynamic loader
# and shared libraries, which the tests link against.
find_program(REMOVE_ZEROS_QEMU ${remove_zeros_qemu} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${REMOVE_ZEROS_QEMU} -L ${CMAKE_FIND_ROOT_PATH})
unset(remove_zeros_qemu)
