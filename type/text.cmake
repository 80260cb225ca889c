# Text: the text type, the locale service, search, matching and editing, the
# text case enumeration, their lists and the text-to-real dictionary.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)

target_sources(zel_type PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ZelDictionary_ZelText_ZelReal.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelText.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelTextCase.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelLocale.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelText.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelTextCase.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelTextEditing.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelTextUnicode.cc)
target_link_libraries(zel_type PUBLIC PkgConfig::ICU)
