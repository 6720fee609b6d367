# Cross-compiles for 64-bit Arm Linux (Debian's arm64) with Debian's cross
# compiler (g++-aarch64-linux-gnu), against the arm64 libraries that come with
# it under /usr/aarch64-linux-gnu, and runs the tests under qemu-user (Debian:
# qemu-user): a build with the tests, as the presets are, does not configure
# without it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# qemu finds the arm64 dynamic loader and libraries under the same root.
find_program(QEMU_AARCH64_PROGRAM NAMES qemu-aarch64)
if(QEMU_AARCH64_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QEMU_AARCH64_PROGRAM};-L;/usr/aarch64-linux-gnu")
endif()
