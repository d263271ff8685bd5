# Sources the build writes with programs of tools/: the root CMakeLists.txt
# compiles QUAVELET_GENERATED_SOURCES into the library and makes its objects
# wait for QUAVELET_GENERATED_TARGETS.

set(QUAVELET_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

# A generator runs on the build machine. In a cross build it is compiled there
# by the build machine's own compiler (QUAVELET_BUILD_CXX), not for the target.
set(QUAVELET_BUILD_CXX c++ CACHE STRING "The build machine's C++ compiler, for the generators of a cross build")
function(quavelet_generator name source)
  if(CMAKE_CROSSCOMPILING)
    set(exe ${PROJECT_BINARY_DIR}/build-machine/${name})
    add_custom_command(
      OUTPUT ${exe}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/build-machine
      COMMAND ${QUAVELET_BUILD_CXX} -std=c++20 -O2 -Wall -Wextra -ffp-contract=off -fno-fast-math -o ${exe} ${source}
      DEPENDS ${source}
      COMMENT "Compiling ${name} for the build machine"
      VERBATIM)
    set(${name}_RUN ${exe} PARENT_SCOPE)
  else()
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -Wall -Wextra -ffp-contract=off -fno-fast-math)
    set(${name}_RUN ${name} PARENT_SCOPE)
  endif()
endfunction()

# The body-response tables of mandolin~ and blotar~.
quavelet_generator(quavelet_bodytables ${CMAKE_CURRENT_LIST_DIR}/bodytables.cpp)
add_custom_command(
  OUTPUT ${QUAVELET_GENERATED_DIR}/body_tables.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUAVELET_GENERATED_DIR}
  COMMAND ${quavelet_bodytables_RUN} ${QUAVELET_GENERATED_DIR}/body_tables.cpp
  DEPENDS ${quavelet_bodytables_RUN}
  COMMENT "Writing the body-response tables"
  VERBATIM)
add_custom_target(quavelet_body_tables DEPENDS ${QUAVELET_GENERATED_DIR}/body_tables.cpp)

list(APPEND QUAVELET_GENERATED_SOURCES ${QUAVELET_GENERATED_DIR}/body_tables.cpp)
list(APPEND QUAVELET_GENERATED_TARGETS quavelet_body_tables)

# The strike tables of marimba~, vibraphone~ and agogo~.
quavelet_generator(quavelet_striketables ${CMAKE_CURRENT_LIST_DIR}/striketables.cpp)
add_custom_command(
  OUTPUT ${QUAVELET_GENERATED_DIR}/strike_tables.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUAVELET_GENERATED_DIR}
  COMMAND ${quavelet_striketables_RUN} ${QUAVELET_GENERATED_DIR}/strike_tables.cpp
  DEPENDS ${quavelet_striketables_RUN}
  COMMENT "Writing the strike tables"
  VERBATIM)
add_custom_target(quavelet_strike_tables DEPENDS ${QUAVELET_GENERATED_DIR}/strike_tables.cpp)

list(APPEND QUAVELET_GENERATED_SOURCES ${QUAVELET_GENERATED_DIR}/strike_tables.cpp)
list(APPEND QUAVELET_GENERATED_TARGETS quavelet_strike_tables)
