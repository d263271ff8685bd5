# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64),
# tested under wine64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/windows-amd64.cmake
# The posix thread model (GoogleTest needs std::mutex); winpthread is linked
# in statically like the rest of the runtime. The host's header is the same
# m_pd.h as on Linux.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(QUAVELET_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUAVELET_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUAVELET_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUAVELET_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${QUAVELET_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${QUAVELET_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${QUAVELET_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# m_pd.h comes from the build machine's puredata-dev.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

# Programs the build runs (the table writers) and the tests run under wine,
# in a wine prefix of the build folder's own (wine-run).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)

# Every program and DLL carries the compiler's runtime, so that none of them
# needs libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
