include(${CMAKE_CURRENT_LIST_DIR}/QobaLayers.cmake)

# qoba_add_library(NAME LEVEL n [SOURCES ...] [DEPENDS targets...] [PRIVATE_DEPENDS targets...])
# A static library for one area (headers only when it has no sources); its
# folder is its public include folder. LEVEL is its level in the layers
# (cmake/QobaLayers.cmake): it links only libraries of lower levels.
function(qoba_add_library name)
  cmake_parse_arguments(ARG "" "LEVEL" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  if(NOT DEFINED ARG_LEVEL)
    message(FATAL_ERROR "qoba_add_library(${name}): LEVEL is required (cmake/QobaLayers.cmake)")
  endif()
  if(NOT ARG_SOURCES)
    # Headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    qoba_level(${name} ${ARG_LEVEL})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  qoba_level(${name} ${ARG_LEVEL})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()
  if(ARG_PRIVATE_DEPENDS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPENDS})
  endif()
endfunction()

# qoba_add_test(NAME SOURCES ... DEPENDS targets... [LABELS labels...] [WINDOWS])
# One GoogleTest executable; each test case becomes a CTest test.
# Tests labelled "concurrency" also run in the ThreadSanitizer build.
# WINDOWS: its tests open windows and send input on the X display, so they run
# one at a time with every other test that does (they share one display).
# SERIAL: its tests run alone, with no other test at the same time (a whole
# program driven in real time, whose timing a loaded machine would upset).
function(qoba_add_test name)
  cmake_parse_arguments(ARG "WINDOWS;SERIAL" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} zel_test_main GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  # GoogleTest's assertions inside an unbraced if read as a dangling else to GCC.
  target_compile_options(${name} PRIVATE -Wno-dangling-else)
  set(labels ${ARG_LABELS})
  # A discovered test takes one label: GoogleTest's discovery splits a list
  # of them into further property names, and the test then has none of them.
  list(LENGTH labels label_count)
  if(label_count GREATER 1)
    message(FATAL_ERROR "qoba_add_test(${name}): one label, not \"${labels}\" (tests labelled concurrency run in every suite)")
  endif()
  if(NOT labels)
    set(labels unit)
  endif()
  set(lock)
  if(ARG_WINDOWS)
    set(lock RESOURCE_LOCK x11-display-windows)
    # The X driver: the window tests' drops and window searches.
    target_link_libraries(${name} PRIVATE zel_xdrive)
  endif()
  if(ARG_SERIAL)
    list(APPEND lock RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" TIMEOUT 300 ${lock}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if("concurrency" IN_LIST labels)
    set_property(GLOBAL APPEND PROPERTY QOBA_CONCURRENCY_TESTS ${name})
  endif()
endfunction()
