qoba_add_test(layout_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZelLayoutTypesTest.cc
  DEPENDS zel_type)
