# Node-instance lifecycle, port values by type index, firing by identifier,
# set-up data-only transmissions and set-port update plans, on a generated
# fixture graph whose node classes are recording doubles.
add_library(zel_lifecycle_test_classes STATIC ${CMAKE_CURRENT_LIST_DIR}/ZelLifecycleTestClasses.cc)
target_include_directories(zel_lifecycle_test_classes PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zel_lifecycle_test_classes PUBLIC zel_composition_test_classes zel_runtime_library PkgConfig::JSONC)

qoba_add_composition(zel_composition_test_lifecycle
  DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/fixtures/lifecycle.composition
  CLASSES ${QOBA_TEST_CLASSES_DIR}
  DEPENDS zel_lifecycle_test_classes)

qoba_add_test(composition_lifecycle_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZelLifecycleTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelPortValuesTest.cc
  DEPENDS zel_composition_test_lifecycle zel_composition_engine)
qoba_composition_test_definitions(composition_lifecycle_tests)

qoba_add_test(composition_lifecycle_concurrency_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelLifecycleConcurrencyTest.cc
  DEPENDS zel_composition_test_lifecycle zel_composition_engine
  LABELS concurrency)
