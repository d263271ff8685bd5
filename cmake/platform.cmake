# The platform the library is built for, as the hosts and the package
# manager name it: QUAVELET_CPU (amd64, arm64, armv7, i386) and the
# library's extension QUAVELET_EXTENSION.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" quavelet_processor)
if(quavelet_processor MATCHES "^(x86_64|amd64)$")
  set(QUAVELET_CPU amd64)
elseif(quavelet_processor MATCHES "^(aarch64|arm64)")
  set(QUAVELET_CPU arm64)
elseif(quavelet_processor MATCHES "^arm")
  set(QUAVELET_CPU armv7)
elseif(quavelet_processor MATCHES "^i.86$")
  set(QUAVELET_CPU i386)
else()
  set(QUAVELET_CPU ${quavelet_processor})
endif()
if(APPLE AND QUAVELET_FLOATSIZE EQUAL 32)
  set(QUAVELET_EXTENSION .pd_darwin)  # untested: every Pd on macOS tries it
elseif(APPLE)
  set(QUAVELET_EXTENSION .darwin-${QUAVELET_CPU}-${QUAVELET_FLOATSIZE}.so)
elseif(QUAVELET_FLOATSIZE EQUAL 32)
  set(QUAVELET_EXTENSION .pd_linux)
else()
  set(QUAVELET_EXTENSION .linux-${QUAVELET_CPU}-${QUAVELET_FLOATSIZE}.so)
endif()

# GoogleTest for a cross build: built for the target from Debian's sources
# (apt-get install googletest), under the names find_package(GTest) gives.
macro(quavelet_target_gtest)
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest)  # newer googletest sources name them so themselves
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
    set(GTest_FOUND TRUE)
  endif()
endmacro()
