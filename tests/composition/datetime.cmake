# The two date-time converters, generated from composition/, running as
# instance nodes of a small generated parent (fixtures/dateparent).
add_library(zel_datetime_test_classes STATIC ${CMAKE_CURRENT_LIST_DIR}/ZelDateTimeTestClasses.cc)
target_include_directories(zel_datetime_test_classes PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zel_datetime_test_classes PUBLIC zel_type)

qoba_add_composition(zel_composition_test_dateparent
  DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/fixtures/dateparent.composition
  CLASSES ${QOBA_TEST_CLASSES_DIR}
  DEPENDS zel_datetime_converter zel_datetime_converter_colon zel_datetime_test_classes zel_type)

qoba_add_test(composition_datetime_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelDateTimeConverterTest.cc
  DEPENDS zel_composition_test_dateparent zel_composition_engine zel_text
  LABELS concurrency)
qoba_composition_test_definitions(composition_datetime_tests)
