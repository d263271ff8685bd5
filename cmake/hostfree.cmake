# The DSP units know nothing of the host. Each unit header is compiled alone,
# and each unit source as it is, where the host's header resolves to a stand-in
# that stops the build: a unit that includes m_pd.h, directly or through a
# host-facing frame header, fails here with the stand-in's message. The
# host-free frame headers the units build on, and the shakers' particle
# engine, are checked the same way.
set(hostfree_dir ${PROJECT_BINARY_DIR}/hostfree)
file(CONFIGURE OUTPUT ${hostfree_dir}/include/m_pd.h CONTENT
  "#error \"the DSP units must not include the host header: use frame/numbers.hpp and frame/hostcalls.hpp\"\n")
file(GLOB hostfree_headers CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/units/*.hpp
  ${PROJECT_SOURCE_DIR}/src/frame/numbers.hpp
  ${PROJECT_SOURCE_DIR}/src/frame/hostcalls.hpp
  ${PROJECT_SOURCE_DIR}/src/frame/math.hpp
  ${PROJECT_SOURCE_DIR}/src/shakers/engine.hpp)
file(GLOB hostfree_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/units/*.cpp)
set(hostfree_units)
foreach(header ${hostfree_headers})
  file(RELATIVE_PATH included ${PROJECT_SOURCE_DIR}/src ${header})
  string(MAKE_C_IDENTIFIER ${included} stem)
  file(CONFIGURE OUTPUT ${hostfree_dir}/${stem}.cpp CONTENT "#include \"${included}\"\n")
  list(APPEND hostfree_units ${hostfree_dir}/${stem}.cpp)
endforeach()
add_library(quavelet_hostfree_check OBJECT ${hostfree_units} ${hostfree_sources})
# The stand-in comes first, before any folder that holds the real header.
target_include_directories(quavelet_hostfree_check BEFORE PRIVATE ${hostfree_dir}/include ${PROJECT_SOURCE_DIR}/src)
target_compile_options(quavelet_hostfree_check PRIVATE ${QUAVELET_CXX_FLAGS})
