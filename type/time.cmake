# Time, relative time, the small enumerations and their lists, number
# formatting, gradient noise and math expressions.
pkg_check_modules(ZEL_TIME_ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(ZEL_TIME_MUPARSER REQUIRED IMPORTED_TARGET muparser)

target_sources(zel_type PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ZelTime.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelTimeUnit.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelRelativeTime.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelTime.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelTimeUnit.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelNumberFormat.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelNumberFormat.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelLoopType.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelLoopType.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelWrapMode.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelWrapMode.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelDurationType.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelDurationType.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelGradientNoise.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelMathExpressionParser.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelMathExpressionList.cc)
target_link_libraries(zel_type PUBLIC PkgConfig::ZEL_TIME_ICU PkgConfig::ZEL_TIME_MUPARSER)
