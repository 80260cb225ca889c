qoba_add_test(url_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttpServer.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelFileTypeTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelListUrlTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelUrlFetchTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelUrlSupportModulesTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelUrlTest.cc
  DEPENDS zel_type)
