# Subcompositions as nodes: a generated subcomposition (fixtures/subclock)
# running as two instance nodes of a generated parent (fixtures/subparent).
include(${PROJECT_SOURCE_DIR}/cmake/QobaComposition.cmake)
# The published-port classes live in node/; added here until the top level adds that folder.
if(NOT TARGET zel_node_published_ports)
  add_subdirectory(${PROJECT_SOURCE_DIR}/node ${CMAKE_BINARY_DIR}/node)
endif()

add_library(zel_subcomposition_test_classes STATIC ${CMAKE_CURRENT_LIST_DIR}/ZelSubcompositionTestClasses.cc)
target_include_directories(zel_subcomposition_test_classes PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zel_subcomposition_test_classes PUBLIC zel_type zel_runtime_library)

qoba_add_composition(zel_composition_test_subclock
  DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/fixtures/subclock.composition
  DEPENDS zel_subcomposition_test_classes zel_node_published_ports zel_type)
qoba_add_composition(zel_composition_test_subparent
  DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/fixtures/subparent.composition
  DEPENDS zel_composition_test_subclock zel_subcomposition_test_classes zel_type)

# Runs inside two instances at once: also run under ThreadSanitizer and the stress script.
qoba_add_test(composition_subcomposition_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelSubcompositionTest.cc
  DEPENDS zel_composition_test_subparent zel_composition_engine
  LABELS concurrency)
target_compile_definitions(composition_subcomposition_tests PRIVATE
  QOBA_PYTHON="${Python3_EXECUTABLE}"
  QOBA_COMPOSITION_GENERATOR="${QOBA_COMPOSITION_GENERATOR}"
  QOBA_COMPOSITION_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")

qoba_add_test(composition_subcomposition_concurrency_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelSubcompositionStressTest.cc
  DEPENDS zel_composition_test_subparent zel_composition_engine
  LABELS concurrency)
