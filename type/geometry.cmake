# Points, ranges, rectangles, colours, curves and transforms, with their lists.
target_sources(zel_type PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ZelPoint2d.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelPoint3d.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelPoint4d.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelPoint2d.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelPoint3d.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelPoint4d.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelRange.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelRectangle.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelColor.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelColor.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelCurve.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelCurveEasing.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelCurve.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelCurveEasing.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelTransform.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelTransform2d.cc
)
