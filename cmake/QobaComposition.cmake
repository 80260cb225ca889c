# qoba_add_composition(<target> DESCRIPTION <file> [WITH <files>...] [CLASSES <folders>...]
#                      [HEADERS <generated headers>...] [DEPENDS <libraries>...])
# Generates C++ from a composition description at build time (into the build
# tree; generated sources are never committed) and builds it as a static
# library over the event engine. WITH names continuation files read after the
# description; the class signatures come from node/ and the CLASSES folders
# (each <class>.signature below them); the port types' modules are looked up
# in type/. The generator rewrites its outputs only when their content
# changes, so an edit that changes nothing recompiles nothing. DEPENDS names
# the libraries that the classes and types need (their headers are found
# through them); HEADERS, headers made at build time that the description
# includes, are made before the generated code is compiled.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QOBA_COMPOSITION_GENERATOR_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools/generator)
set(QOBA_COMPOSITION_GENERATOR ${QOBA_COMPOSITION_GENERATOR_DIR}/qoba_composition.py)
set(QOBA_NODE_CLASSES_DIR ${CMAKE_CURRENT_LIST_DIR}/../node)
set(QOBA_TYPES_DIR ${CMAKE_CURRENT_LIST_DIR}/../type)
# The backends that only tests use (registered in tools/generator/composition_backends.py).
set(QOBA_COMPOSITION_TEST_BACKENDS
  ${CMAKE_CURRENT_LIST_DIR}/../tests/composition/toplevel_doubles.py
  ${CMAKE_CURRENT_LIST_DIR}/../tests/composition/initial_values_table.py)

# The generator's arguments that name where classes and types are found, and the files they are read from.
function(qoba_composition_inputs out_arguments out_files)
  set(arguments --classes ${QOBA_NODE_CLASSES_DIR} --types-dir ${QOBA_TYPES_DIR})
  set(folders ${QOBA_NODE_CLASSES_DIR})
  foreach(folder ${ARGN})
    get_filename_component(folder ${folder} ABSOLUTE)
    list(APPEND arguments --classes ${folder})
    list(APPEND folders ${folder})
  endforeach()
  set(files "")
  foreach(folder ${folders})
    file(GLOB_RECURSE signatures CONFIGURE_DEPENDS ${folder}/*.signature)
    list(APPEND files ${signatures})
  endforeach()
  file(GLOB generator_sources CONFIGURE_DEPENDS ${QOBA_COMPOSITION_GENERATOR_DIR}/*.py)
  list(APPEND files ${generator_sources} ${QOBA_COMPOSITION_TEST_BACKENDS})
  set(${out_arguments} ${arguments} PARENT_SCOPE)
  set(${out_files} ${files} PARENT_SCOPE)
endfunction()

function(qoba_add_composition target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "WITH;CLASSES;HEADERS;DEPENDS" ${ARGN})
  if(NOT ARG_DESCRIPTION)
    message(FATAL_ERROR "qoba_add_composition(${target}): DESCRIPTION is required")
  endif()
  get_filename_component(description ${ARG_DESCRIPTION} ABSOLUTE)
  get_filename_component(stem ${description} NAME_WE)
  set(output_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/${target})
  set(continuations "")
  set(continuation_files "")
  foreach(file ${ARG_WITH})
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND continuations --with ${file})
    list(APPEND continuation_files ${file})
  endforeach()
  qoba_composition_inputs(inputs input_files ${ARG_CLASSES})
  add_custom_command(
    OUTPUT ${output_dir}/${stem}.h ${output_dir}/${stem}.cc
    COMMAND Python3::Interpreter -B ${QOBA_COMPOSITION_GENERATOR} ${description} ${continuations} ${inputs}
            --output-dir ${output_dir}
    DEPENDS ${description} ${continuation_files} ${input_files} ${ARG_HEADERS}
    COMMENT "Generating composition ${target} from ${stem}"
    VERBATIM)
  add_library(${target} STATIC ${output_dir}/${stem}.cc ${output_dir}/${stem}.h)
  target_include_directories(${target} PUBLIC ${output_dir})
  target_link_libraries(${target} PUBLIC zel_composition_engine ${ARG_DEPENDS})
endfunction()
