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

# The loader stand-in: the in-process host as pd.dll, and a pd.exe that
# starts it; it loads quavelet.dll from the build folder as the host loads a
# library.
add_library(quavelet_standin_host SHARED ${HOST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/windows/loader_standin.cpp)
set_target_properties(quavelet_standin_host PROPERTIES OUTPUT_NAME pd PREFIX "")
target_include_directories(quavelet_standin_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src ${PD_INCLUDE_DIR})
target_compile_definitions(quavelet_standin_host PRIVATE PD_FLOATSIZE=32 PD_INTERNAL TESTHOST_AS_PD_DLL)
target_compile_options(quavelet_standin_host PRIVATE ${TEST_CXX_FLAGS})
target_link_libraries(quavelet_standin_host PRIVATE GTest::gtest)
add_executable(quavelet_standin ${CMAKE_CURRENT_SOURCE_DIR}/windows/pd_exe.cpp)
set_target_properties(quavelet_standin PROPERTIES OUTPUT_NAME pd)
target_link_libraries(quavelet_standin PRIVATE quavelet_standin_host)
add_dependencies(quavelet_standin quavelet)
add_test(NAME windows.loader COMMAND quavelet_standin WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
set_tests_properties(windows.loader PROPERTIES LABELS windows)

# What quavelet.dll imports and exports.
if(NOT CMAKE_OBJDUMP)
  find_program(CMAKE_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump)
endif()
add_test(NAME windows.importsAndExports
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/dll_imports_exports.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:quavelet> ${PROJECT_SOURCE_DIR})
set_tests_properties(windows.importsAndExports PROPERTIES LABELS windows)
add_test(NAME windows.loaderUnderPackagedNames
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/packaged_names.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
    $<TARGET_FILE:quavelet_standin> $<TARGET_FILE:quavelet> ${CMAKE_CURRENT_BINARY_DIR}/packaged-names)
set_tests_properties(windows.loaderUnderPackagedNames PROPERTIES LABELS windows)
