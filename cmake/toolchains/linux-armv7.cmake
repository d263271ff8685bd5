# Cross build for Linux on armv7-a with Debian's cross compiler
# (apt-get install g++-arm-linux-gnueabihf):
#   cmake -S . -B build-linux-armv7 --toolchain cmake/toolchains/linux-armv7.cmake
# The build-time generators are compiled for and run on the build machine;
# the in-process tests, built for the target, run through qemu-arm-static
# (apt-get install qemu-user-static) with the cross compiler's libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)
# hard-float ABI, VFPv3-D16 as Debian's armhf (and the Raspberry Pi from model 2 on)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# the host's plug-in header is the same for every processor: the build machine's
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static -L /usr/arm-linux-gnueabihf)
