# Tests of the text family: the text type, the locale service, search,
# matching and editing, the text case enumeration, lists and the dictionary.
qoba_add_test(text_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZelDictionaryTextRealTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelLocaleTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelTextEditingTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelTextTest.cc
  DEPENDS zel_type)
