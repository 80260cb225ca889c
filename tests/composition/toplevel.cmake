# The top-level composition's lifecycle, port values, firing by identifier
# and set-up, generated from composition/qoba.composition and qoba.lifecycle
# beside its graph tables (qoba_top_tables), with recording doubles for every
# node-class entry point they call and for the port types not built yet.
# A test target only: the application links the composition once every
# node class is real.
include(${PROJECT_SOURCE_DIR}/cmake/QobaComposition.cmake)
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::JSONC)
  pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
endif()

set(QOBA_TOP_DESCRIPTION ${PROJECT_SOURCE_DIR}/composition/qoba.composition)
set(QOBA_TOP_LIFECYCLE ${PROJECT_SOURCE_DIR}/composition/qoba.lifecycle)
set(toplevel_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/qoba_top_lifecycle_test)
file(GLOB toplevel_generator_sources ${QOBA_COMPOSITION_GENERATOR_DIR}/*.py)

add_custom_command(
  OUTPUT ${toplevel_dir}/qoba_toplevel_doubles.h ${toplevel_dir}/qoba_toplevel_doubles.cc
  COMMAND Python3::Interpreter -B ${CMAKE_CURRENT_LIST_DIR}/toplevel_doubles.py ${QOBA_TOP_DESCRIPTION}
          --with ${QOBA_TOP_LIFECYCLE} --output-dir ${toplevel_dir} --types-dir ${PROJECT_SOURCE_DIR}/type
  DEPENDS ${QOBA_TOP_DESCRIPTION} ${QOBA_TOP_LIFECYCLE} ${CMAKE_CURRENT_LIST_DIR}/toplevel_doubles.py ${toplevel_generator_sources}
  COMMENT "Generating the top level's recording doubles"
  VERBATIM)
add_library(zel_toplevel_test_doubles STATIC ${toplevel_dir}/qoba_toplevel_doubles.cc ${toplevel_dir}/qoba_toplevel_doubles.h)
target_include_directories(zel_toplevel_test_doubles PUBLIC ${toplevel_dir})
target_link_libraries(zel_toplevel_test_doubles PUBLIC zel_type zel_runtime_library PkgConfig::JSONC)

add_custom_command(
  OUTPUT ${toplevel_dir}/qoba_lifecycle.h ${toplevel_dir}/qoba_lifecycle.cc
  COMMAND Python3::Interpreter -B ${QOBA_COMPOSITION_GENERATOR} ${QOBA_TOP_DESCRIPTION}
          --with ${QOBA_TOP_LIFECYCLE} --with ${CMAKE_CURRENT_LIST_DIR}/fixtures/toplevel-doubles.include
          --lifecycle-dir ${toplevel_dir}
  DEPENDS ${QOBA_TOP_DESCRIPTION} ${QOBA_TOP_LIFECYCLE} ${CMAKE_CURRENT_LIST_DIR}/fixtures/toplevel-doubles.include
          ${toplevel_generator_sources}
  COMMENT "Generating the top level's lifecycle and port-value code"
  VERBATIM)
add_library(qoba_top_lifecycle_test STATIC ${toplevel_dir}/qoba_lifecycle.cc ${toplevel_dir}/qoba_lifecycle.h)
target_include_directories(qoba_top_lifecycle_test PUBLIC ${toplevel_dir})
target_link_libraries(qoba_top_lifecycle_test PUBLIC zel_composition_engine zel_toplevel_test_doubles qoba_top_tables)

qoba_add_test(composition_toplevel_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZelTopLevelLifecycleTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelTopLevelPortValuesTest.cc
  DEPENDS qoba_top_lifecycle_test zel_composition_engine)
target_compile_definitions(composition_toplevel_tests PRIVATE
  QOBA_PYTHON="${Python3_EXECUTABLE}"
  QOBA_COMPOSITION_GENERATOR="${QOBA_COMPOSITION_GENERATOR}"
  QOBA_TOP_DESCRIPTION="${QOBA_TOP_DESCRIPTION}"
  QOBA_TOP_LIFECYCLE="${QOBA_TOP_LIFECYCLE}")
