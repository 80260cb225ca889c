# The title subcomposition (composition/title.composition over the real node
# classes) as two nodes of a generated test parent (fixtures/titleparent).
add_library(zel_title_test_classes STATIC ${CMAKE_CURRENT_LIST_DIR}/ZelTitleTestClasses.cc)
target_include_directories(zel_title_test_classes PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zel_title_test_classes PUBLIC zel_type)

qoba_add_composition(zel_composition_test_titleparent
  DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/fixtures/titleparent.composition
  CLASSES ${QOBA_TEST_CLASSES_DIR}
  DEPENDS zel_composition_title zel_title_test_classes zel_type)

qoba_add_test(composition_title_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelTitleTest.cc
  DEPENDS zel_composition_test_titleparent zel_composition_engine zel_runtime_library zel_base)
qoba_composition_test_definitions(composition_title_tests)
target_compile_definitions(composition_title_tests PRIVATE
  QOBA_TITLE_DESCRIPTION="${PROJECT_SOURCE_DIR}/composition/title.composition")

# Four threads firing into both title nodes: also run under ThreadSanitizer.
qoba_add_test(composition_title_concurrency_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelTitleStressTest.cc
  DEPENDS zel_composition_test_titleparent zel_composition_engine zel_runtime_library zel_base
  LABELS concurrency)
