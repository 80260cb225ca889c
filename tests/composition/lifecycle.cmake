# Node-instance lifecycle, port values by type index, firing by identifier,
# set-up data-only transmissions and set-port update plans, on a generated
# fixture graph whose node classes are recording doubles.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::JSONC)
  pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
endif()

add_library(zel_lifecycle_test_classes STATIC ${CMAKE_CURRENT_LIST_DIR}/ZelLifecycleTestClasses.cc)
target_include_directories(zel_lifecycle_test_classes PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zel_lifecycle_test_classes PUBLIC zel_composition_test_classes zel_runtime_library PkgConfig::JSONC)

qoba_add_composition(zel_composition_test_lifecycle
  DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/fixtures/lifecycle.composition
  DEPENDS zel_lifecycle_test_classes)

qoba_add_test(composition_lifecycle_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZelLifecycleTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelPortValuesTest.cc
  DEPENDS zel_composition_test_lifecycle zel_composition_engine)
target_compile_definitions(composition_lifecycle_tests PRIVATE
  QOBA_PYTHON="${Python3_EXECUTABLE}"
  QOBA_COMPOSITION_GENERATOR="${QOBA_COMPOSITION_GENERATOR}"
  QOBA_COMPOSITION_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")

qoba_add_test(composition_lifecycle_concurrency_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelLifecycleConcurrencyTest.cc
  DEPENDS zel_composition_test_lifecycle zel_composition_engine
  LABELS concurrency)
