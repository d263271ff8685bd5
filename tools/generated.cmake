# Sources the build writes with programs of tools/: the root CMakeLists.txt
# compiles QUAVELET_GENERATED_SOURCES into the library and makes its objects
# wait for QUAVELET_GENERATED_TARGETS.

set(QUAVELET_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

# The body-response tables of mandolin~ and blotar~.
add_executable(quavelet_bodytables ${CMAKE_CURRENT_LIST_DIR}/bodytables.cpp)
target_compile_options(quavelet_bodytables PRIVATE -Wall -Wextra -ffp-contract=off -fno-fast-math)
add_custom_command(
  OUTPUT ${QUAVELET_GENERATED_DIR}/body_tables.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUAVELET_GENERATED_DIR}
  COMMAND quavelet_bodytables ${QUAVELET_GENERATED_DIR}/body_tables.cpp
  DEPENDS quavelet_bodytables
  COMMENT "Writing the body-response tables"
  VERBATIM)
add_custom_target(quavelet_body_tables DEPENDS ${QUAVELET_GENERATED_DIR}/body_tables.cpp)

list(APPEND QUAVELET_GENERATED_SOURCES ${QUAVELET_GENERATED_DIR}/body_tables.cpp)
list(APPEND QUAVELET_GENERATED_TARGETS quavelet_body_tables)

# The strike tables of marimba~, vibraphone~ and agogo~.
add_executable(quavelet_striketables ${CMAKE_CURRENT_LIST_DIR}/striketables.cpp)
target_compile_options(quavelet_striketables PRIVATE -Wall -Wextra -ffp-contract=off -fno-fast-math)
add_custom_command(
  OUTPUT ${QUAVELET_GENERATED_DIR}/strike_tables.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUAVELET_GENERATED_DIR}
  COMMAND quavelet_striketables ${QUAVELET_GENERATED_DIR}/strike_tables.cpp
  DEPENDS quavelet_striketables
  COMMENT "Writing the strike tables"
  VERBATIM)
add_custom_target(quavelet_strike_tables DEPENDS ${QUAVELET_GENERATED_DIR}/strike_tables.cpp)

list(APPEND QUAVELET_GENERATED_SOURCES ${QUAVELET_GENERATED_DIR}/strike_tables.cpp)
list(APPEND QUAVELET_GENERATED_TARGETS quavelet_strike_tables)
