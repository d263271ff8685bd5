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

# QUAVELET_PLATFORM: the row of tools/lib/platforms (the one list of the
# platforms, which packaging and the foreign-host tests read too) this build
# is for; none where the library is built but not tested.
string(TOLOWER "${CMAKE_SYSTEM_NAME}" quavelet_system)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../tools/lib/platforms quavelet_platform_rows REGEX "^[^# ]")
set(QUAVELET_PLATFORM "")
foreach(quavelet_row IN LISTS quavelet_platform_rows)
  string(REGEX MATCHALL "[^ ]+" quavelet_columns "${quavelet_row}")
  list(GET quavelet_columns 0 quavelet_name)
  list(GET quavelet_columns 1 quavelet_row_system)
  list(GET quavelet_columns 2 quavelet_row_cpu)
  list(GET quavelet_columns 3 quavelet_row_float)
  if(quavelet_row_system STREQUAL quavelet_system AND quavelet_row_cpu STREQUAL QUAVELET_CPU
     AND quavelet_row_float EQUAL QUAVELET_FLOATSIZE AND NOT QUAVELET_PLATFORM)
    set(QUAVELET_PLATFORM ${quavelet_name})
  endif()
endforeach()
if(NOT QUAVELET_PLATFORM)
  message(STATUS "Quavelet: ${CMAKE_SYSTEM_NAME} ${QUAVELET_CPU} with ${QUAVELET_FLOATSIZE}-bit floats is built, but not among the tested platforms (tools/lib/platforms)")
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
