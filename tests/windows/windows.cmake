# The Windows build's tests, run under wine (cmake/toolchains/wine-run is the
# emulator that runs every Windows program of the build).

# The host's own definitions and the tests that call them directly: the
# host's side, as inside pd.dll.
target_compile_definitions(quavelet_rig PUBLIC PD_INTERNAL)
# The tests name M_PI, which MinGW's strict C++ mode declares only on request.
target_compile_definitions(quavelet_rig PUBLIC _USE_MATH_DEFINES)

# The library's objects reach the host through import slots (__imp_post and
# so on), as in quavelet.dll. Linked into one program with the in-process
# host, the slots are made here, one for each name of pd.def, pointing at the
# in-process host's own definitions; a host call missing from pd.def fails
# this link as it fails the DLL's. (The linker takes no __imp_ slot from an
# archive of the rig: the program holds them itself.)
file(STRINGS ${QUAVELET_PD_DEF} pd_def_lines)
set(slots "// Written by tests/windows/windows.cmake from src/frame/pd.def.\n#include <m_pd.h>\nextern \"C\" {\n")
set(in_exports FALSE)
foreach(line IN LISTS pd_def_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "EXPORTS")
    set(in_exports TRUE)
  elseif(in_exports AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)")
    string(APPEND slots "extern const void* const __imp_${CMAKE_MATCH_1};\nconst void* const __imp_${CMAKE_MATCH_1} = reinterpret_cast<const void*>(&${CMAKE_MATCH_1});\n")
  endif()
endforeach()
string(APPEND slots "}\n")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/pd_import_slots.cpp CONTENT "${slots}")
target_sources(quavelet_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/pd_import_slots.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUAVELET_PD_DEF})

# The whole in-process suite (units, every class, the sweep) in one run, with
# the same expectations as on Linux.
add_test(NAME windows.inprocess COMMAND quavelet_tests)
set_tests_properties(windows.inprocess PROPERTIES LABELS windows)
