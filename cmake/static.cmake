# The static library, libquavelet.a, for apps that embed the host (libpd)
# and link the library in; quavelet_setup() registers its classes
# (src/frame/quavelet.h). Made from the plug-in's own objects; it defines no
# global name but the setup functions (cmake/partial-link.sh).
if(WIN32 OR APPLE)
  message(FATAL_ERROR "QUAVELET_STATIC: the static library is made for Linux (ELF) only")
endif()
set(QUAVELET_STATIC_LIBRARY ${PROJECT_BINARY_DIR}/libquavelet.a)
add_custom_command(OUTPUT ${QUAVELET_STATIC_LIBRARY}
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/partial-link.sh ${CMAKE_LINKER} ${CMAKE_OBJCOPY} ${CMAKE_READELF} ${CMAKE_AR}
          ${QUAVELET_STATIC_LIBRARY} $<TARGET_OBJECTS:quavelet_obj>
  DEPENDS $<TARGET_OBJECTS:quavelet_obj> ${PROJECT_SOURCE_DIR}/cmake/partial-link.sh
  COMMAND_EXPAND_LISTS VERBATIM)
add_custom_target(quavelet_static ALL DEPENDS ${QUAVELET_STATIC_LIBRARY})
add_dependencies(quavelet_static quavelet_obj)  # the objects are made first

include(CMakePackageConfigHelpers)
set(QUAVELET_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quavelet)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quavelet-config.cmake.in
  ${PROJECT_BINARY_DIR}/quavelet-config.cmake INSTALL_DESTINATION ${QUAVELET_CONFIG_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quavelet-config-version.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${QUAVELET_STATIC_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/src/frame/quavelet.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_BINARY_DIR}/quavelet-config.cmake ${PROJECT_BINARY_DIR}/quavelet-config-version.cmake
  DESTINATION ${QUAVELET_CONFIG_DIR})
