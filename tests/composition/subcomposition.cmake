# Subcompositions as nodes: a generated subcomposition (fixtures/subclock)
# running as two instance nodes of a generated parent (fixtures/subparent).
add_library(zel_subcomposition_test_classes STATIC ${CMAKE_CURRENT_LIST_DIR}/ZelSubcompositionTestClasses.cc)
target_include_directories(zel_subcomposition_test_classes PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zel_subcomposition_test_classes PUBLIC zel_type zel_runtime_library)

qoba_add_composition(zel_composition_test_subclock
  DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/fixtures/subclock.composition
  CLASSES ${QOBA_TEST_CLASSES_DIR}
  DEPENDS zel_subcomposition_test_classes zel_node_published_ports zel_type)
qoba_add_composition(zel_composition_test_subparent
  DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/fixtures/subparent.composition
  CLASSES ${QOBA_TEST_CLASSES_DIR}
  DEPENDS zel_composition_test_subclock zel_subcomposition_test_classes zel_type)

# Runs inside two instances at once: also run under ThreadSanitizer and the stress script.
qoba_add_test(composition_subcomposition_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelSubcompositionTest.cc
  DEPENDS zel_composition_test_subparent zel_composition_engine
  LABELS concurrency)
qoba_composition_test_definitions(composition_subcomposition_tests)

qoba_add_test(composition_subcomposition_concurrency_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelSubcompositionStressTest.cc
  DEPENDS zel_composition_test_subparent zel_composition_engine
  LABELS concurrency)
