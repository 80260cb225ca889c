# The graph tables of the top-level composition: registration and contexts
# against the runtime, the figures each range gives, every initial value read
# through its type, and the generator's checks of the description.
include(${PROJECT_SOURCE_DIR}/cmake/QobaComposition.cmake)
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::JSONC)
  pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
endif()

qoba_add_test(composition_tables_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZelCompositionTablesTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelInitialValuesTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelCompositionTablesGeneratorTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelTopLevelTestDoubles.cc
  DEPENDS qoba_top_tables zel_type zel_runtime_library zel_base PkgConfig::JSONC)
target_compile_definitions(composition_tables_tests PRIVATE
  QOBA_PYTHON="${Python3_EXECUTABLE}"
  QOBA_COMPOSITION_GENERATOR="${QOBA_COMPOSITION_GENERATOR}"
  QOBA_TOP_DESCRIPTION="${PROJECT_SOURCE_DIR}/composition/qoba.composition")
