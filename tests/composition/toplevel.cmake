# The application's top-level composition (composition/qoba.composition with
# its lifecycle and areas), generated like every other composition, over
# recording doubles (the generator's toplevel-doubles backend) for every
# node-class entry point it calls and for the port types of the libraries:
# registration and contexts against the runtime, initial values read through
# their types, lifecycle, port values, firing by identifier and set-up, with
# no window, sound or movie. The application links the same description over
# the real classes (zel_qoba_composition, composition/CMakeLists.txt), which
# the tests of the real top level run too (CMakeLists.txt here).
set(QOBA_TOP_DESCRIPTION ${PROJECT_SOURCE_DIR}/composition/qoba.composition)
set(toplevel_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/zel_toplevel_test_doubles)
qoba_composition_inputs(toplevel_inputs toplevel_input_files)
set(toplevel_with "")
foreach(file ${QOBA_TOP_CONTINUATIONS})
  list(APPEND toplevel_with --with ${file})
endforeach()

add_custom_command(
  OUTPUT ${toplevel_dir}/qoba_toplevel_doubles.h ${toplevel_dir}/qoba_toplevel_doubles.cc
  COMMAND Python3::Interpreter -B ${QOBA_COMPOSITION_GENERATOR} ${QOBA_TOP_DESCRIPTION} ${toplevel_with} ${toplevel_inputs}
          --backend toplevel-doubles --output-dir ${toplevel_dir} --stem qoba
  DEPENDS ${QOBA_TOP_DESCRIPTION} ${QOBA_TOP_CONTINUATIONS} ${toplevel_input_files}
  COMMENT "Generating the top level's recording doubles"
  VERBATIM)
add_library(zel_toplevel_test_doubles STATIC ${toplevel_dir}/qoba_toplevel_doubles.cc ${toplevel_dir}/qoba_toplevel_doubles.h
  ${CMAKE_CURRENT_LIST_DIR}/ZelTopLevelTestDoubles.cc)
target_include_directories(zel_toplevel_test_doubles PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(zel_toplevel_test_doubles PUBLIC ${toplevel_dir})
target_link_libraries(zel_toplevel_test_doubles PUBLIC zel_composition_engine zel_type zel_runtime_library PkgConfig::JSONC)

qoba_add_composition(qoba_top_test
  DESCRIPTION ${QOBA_TOP_DESCRIPTION}
  WITH ${QOBA_TOP_CONTINUATIONS} ${CMAKE_CURRENT_LIST_DIR}/fixtures/toplevel-doubles.include
  HEADERS ${toplevel_dir}/qoba_toplevel_doubles.h
  DEPENDS zel_toplevel_test_doubles)

qoba_add_test(composition_toplevel_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZelCompositionTablesTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelInitialValuesTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelCompositionTablesGeneratorTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelTopLevelLifecycleTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelTopLevelPortValuesTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelTopLevelPlaylistTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelTopLevelStartupTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelRefreshGraphTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelTopLevelMediaTest.cc
    ${CMAKE_CURRENT_LIST_DIR}/ZelTopLevelControlsTest.cc
  DEPENDS qoba_top_test zel_composition_engine zel_type zel_runtime_library zel_base PkgConfig::JSONC)
qoba_composition_test_definitions(composition_toplevel_tests)

# The top level's events fired from several threads at once (also under ThreadSanitizer).
qoba_add_test(composition_toplevel_concurrency_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelTopLevelPlaylistConcurrencyTest.cc
  DEPENDS qoba_top_test zel_composition_engine zel_type zel_runtime_library zel_base PkgConfig::JSONC
  LABELS concurrency)

# Every initial value of the top level with its port type, read by the real
# type modules of the libraries.
set(initial_values_table ${CMAKE_CURRENT_BINARY_DIR}/generated/qoba_initial_values.cc)
add_custom_command(
  OUTPUT ${initial_values_table}
  COMMAND Python3::Interpreter -B ${QOBA_COMPOSITION_GENERATOR} ${QOBA_TOP_DESCRIPTION} ${toplevel_with} ${toplevel_inputs}
          --backend initial-values --output-dir ${CMAKE_CURRENT_BINARY_DIR}/generated --stem qoba
  DEPENDS ${QOBA_TOP_DESCRIPTION} ${QOBA_TOP_CONTINUATIONS} ${toplevel_input_files}
  COMMENT "Listing the top level's initial values"
  VERBATIM)
qoba_add_test(composition_initial_value_types_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelInitialValueTypesTest.cc ${initial_values_table}
  DEPENDS zel_text zel_input zel_video zel_type zel_base PkgConfig::JSONC)
target_link_libraries(composition_initial_value_types_tests PRIVATE zel_ui)
target_include_directories(composition_initial_value_types_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# Parts of an event of the top level over the real node classes: the nodes,
# values, cables, makers, chains and lifecycle records of that part of the top
# level, taken from its description at build time (subgraph.py).
function(qoba_top_subgraph target prefix trigger nodes enter)
  list(JOIN nodes "," node_list)
  set(description ${CMAKE_CURRENT_BINARY_DIR}/generated/${prefix}.composition)
  add_custom_command(
    OUTPUT ${description}
    COMMAND Python3::Interpreter -B ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/subgraph.py ${QOBA_TOP_DESCRIPTION} ${toplevel_with}
            --classes ${QOBA_NODE_CLASSES_DIR} --prefix ${prefix} --trigger ${trigger} --nodes ${node_list}
            --enter "${enter}" --output ${description}
    DEPENDS ${QOBA_TOP_DESCRIPTION} ${QOBA_TOP_CONTINUATIONS} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/subgraph.py
    COMMENT "Taking ${prefix} out of the top level"
    VERBATIM)
  qoba_add_composition(${target} DESCRIPTION ${description} DEPENDS zel_node_classes)
endfunction()
# Parts of the third start event.
function(qoba_start_subgraph target prefix nodes enter)
  qoba_top_subgraph(${target} ${prefix} FireOnStart3:started "${nodes}" "${enter}")
endfunction()
# The windows' geometry from the active screen.
qoba_start_subgraph(zel_start_geometry startGeometry
  "GetScreenValues2;ConvertIntegerToRealNumber7;MakeList33;MakeList35;MakeDictionary2;CalculateWidth2;ConvertIntegerToRealNumber8;MakeList38;Multiply;Round6;ShareValue27;ConvertIntegerTo2DPoint2;QOBACTRLWIDTH2;MakeList36;MakeList37;MakeDictionary3;CalculateWdith2;Round5;ShareValue28;QOBACTRLHEIGHT2;ChangeWindowPosition;ChangeWindowSize;ChangeResizableStatus;ChangeWindowTitle;ChangeWindowPosition2;ChangeWindowSize2;ChangeResizableStatus2;ChangeWindowTitle2"
  ChangeWindowPosition2:windowDescription)
# The start gate, the switches behind the toggles and the first playlist gate.
qoba_start_subgraph(zel_start_switches startSwitches
  "AllowFirstEvent2;ShareEvent;Switch4;Switch5;Switch6;SelectInput7;Switch10;SelectInput13;Switch13;Switch14;Switch15;Switch11;SelectInputList2;BlockEmptyList2"
  "")
# The held clip length and fade seconds and what carries them to the end-of-clip schedule.
qoba_start_subgraph(zel_start_timing startTiming
  "HoldValue;HoldValue3;FadeDuration2;ShareValue14;ShareValue21;Subtract;ShareValue17"
  "HoldValue:update,HoldValue3:update")
# Parts of the display-refresh event: the clip clock, the end-of-clip schedule,
# the cursor and the fades; the file-name line.
qoba_top_subgraph(zel_refresh_fades refreshFades FireOnDisplayRefresh2:requestedFrame
  "MeasureTime;Schedule;CycleThroughList2;Switch2;SelectInput;SmoothWithDuration2;SelectInput7;SelectInput8"
  MeasureTime:start)
qoba_top_subgraph(zel_refresh_names refreshNames FireOnDisplayRefresh2:requestedFrame
  "ShareValue13;CountCharacters;IsLessThan4;Subtract4;CutText2;CutText3;MakeList22;AppendTexts5;MakeList18;AppendTexts6;MakeList23;AppendTexts8;SelectInput10;MakeList25;AppendTexts3;SelectLatest15;RANDOM4"
  "ShareValue13:value,MakeList18:2,MakeList23:2")
# The clip-length field's event up to the end-of-clip schedule.
qoba_top_subgraph(zel_clip_length clipLength MakeNumberField:updatedValue
  "ShareValue19;BecameLessThan3;BecameLessThan4;SelectInput11;SelectInput17;SelectLatest8;HoldValue;FadeDuration2;Subtract;ShareValue17;ShareValue21;SelectInput4;SelectInput12;MakeList19;Schedule"
  "")
# A new clip's start position and end-of-clip schedule, from the movie's duration.
qoba_top_subgraph(zel_clip_start clipStart SpinOffEvent:spunOff
  "BecameLessThan2;SelectInput2;Subtract2;MakeRandomValue5;LimitToRange;SelectInput5;FadeDuration3;ClipDuration2;Subtract5;Subtract7;ShareValue22;Subtract8;Untrimmed12;SelectInput4;SelectInput12"
  "BecameLessThan2:a,ClipDuration2:value,LimitToRange:maximum,SelectInput2:falseOption")
qoba_add_test(composition_start_subgraph_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZelStartSubgraphTest.cc ${CMAKE_CURRENT_LIST_DIR}/ZelRefreshSubgraphTest.cc
  DEPENDS zel_start_geometry zel_start_switches zel_start_timing zel_refresh_fades zel_refresh_names zel_clip_length zel_clip_start
          zel_node_classes
          zel_composition_engine zel_runtime_library zel_base)
target_include_directories(composition_start_subgraph_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/library/input ${PROJECT_SOURCE_DIR}/tests/type)
