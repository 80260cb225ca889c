qoba_add_test(time_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZelTimeTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelSmallEnumerationTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelGradientNoiseTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelMathExpressionTest.cc
  DEPENDS zel_type)
