# The Windows library, quavelet.dll. The host keeps its functions in pd.dll;
# a Windows plug-in links against them through an import library, made here
# from src/frame/pd.def: exactly the host functions and data the library
# uses. The compiler's own runtime is linked in, so that the DLL imports only
# from pd.dll and Windows' own DLLs. Only the setup functions are exported
# (QUAVELET_EXPORT marks them).
set_target_properties(quavelet PROPERTIES PREFIX "" SUFFIX ".dll"
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(QUAVELET_PD_DEF ${PROJECT_SOURCE_DIR}/src/frame/pd.def)
if(MSVC)
  # Not tried: Visual Studio's librarian makes pd.lib from the same list.
  set(QUAVELET_PD_IMPLIB ${PROJECT_BINARY_DIR}/pd.lib)
  add_custom_command(OUTPUT ${QUAVELET_PD_IMPLIB}
    COMMAND lib /nologo /machine:x64 /def:${QUAVELET_PD_DEF} /name:pd.dll /out:${QUAVELET_PD_IMPLIB}
    DEPENDS ${QUAVELET_PD_DEF} VERBATIM)
else()
  if(NOT CMAKE_DLLTOOL)
    find_program(CMAKE_DLLTOOL NAMES ${CMAKE_CXX_COMPILER_TARGET}-dlltool x86_64-w64-mingw32-dlltool dlltool)
  endif()
  set(QUAVELET_PD_IMPLIB ${PROJECT_BINARY_DIR}/libpd.dll.a)
  add_custom_command(OUTPUT ${QUAVELET_PD_IMPLIB}
    COMMAND ${CMAKE_DLLTOOL} -d ${QUAVELET_PD_DEF} -D pd.dll -l ${QUAVELET_PD_IMPLIB}
    DEPENDS ${QUAVELET_PD_DEF} VERBATIM)
  target_link_options(quavelet PRIVATE -static -Wl,--no-undefined $<$<NOT:$<CONFIG:Debug>>:-s>)
endif()
add_custom_target(quavelet_pd_implib DEPENDS ${QUAVELET_PD_IMPLIB})
add_dependencies(quavelet quavelet_pd_implib)
target_link_libraries(quavelet PRIVATE ${QUAVELET_PD_IMPLIB})

# The benchmark measures the Linux build; the Windows rig has none.
set(QUAVELET_BENCH OFF)
