# URLs, file types, Base64, fetching, HTML stripping, UUIDs, status texts,
# the serialisable class registry, and the URL, UUID and file-type lists.
find_path(HTTP_PARSER_INCLUDE_DIR http_parser.h REQUIRED)
find_library(HTTP_PARSER_LIBRARY http_parser REQUIRED)
pkg_check_modules(QOBA_URL_DEPS REQUIRED IMPORTED_TARGET libcurl libxml-2.0 uuid)

target_sources(zel_type PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ZelBase64.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelFileType.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelFileType.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelUrl.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelList_ZelUuid.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelOsStatus.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelSerializable.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelTextHtml.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelUrl.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelUrlFetch.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelUrlParser.cc
  ${CMAKE_CURRENT_LIST_DIR}/ZelUuid.cc
)
target_include_directories(zel_type PRIVATE ${HTTP_PARSER_INCLUDE_DIR})
target_link_libraries(zel_type PUBLIC ${HTTP_PARSER_LIBRARY} PkgConfig::QOBA_URL_DEPS)
