# Cross build for Linux on aarch64 with Debian's cross compiler
# (apt-get install g++-aarch64-linux-gnu):
#   cmake -S . -B build-linux-arm64 --toolchain cmake/toolchains/linux-arm64.cmake
# The build-time generators are compiled for and run on the build machine;
# the in-process tests, built for the target, run through qemu-aarch64-static
# (apt-get install qemu-user-static) with the cross compiler's libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# the host's plug-in header is the same for every processor: the build machine's
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/aarch64-linux-gnu)
