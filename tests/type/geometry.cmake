qoba_add_test(geometry_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZelPointTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelRangeRectangleTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelColorTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelCurveTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelTransformTest.cc
  DEPENDS zel_type)
