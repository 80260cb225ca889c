# qoba_add_composition(<target> DESCRIPTION <file> [WITH <files>...] [CLASSES <folders>...]
#                      [HEADERS <generated headers>...] [DEPENDS <libraries>...] [PROGRAM])
# Generates C++ from a composition description at build time (into the build
# tree; generated sources are never committed) and builds it as a static
# library over the event engine. WITH names continuation files read after the
# description; the class signatures come from node/ and the CLASSES folders
# (each <class>.signature below them); the port types' modules are looked up
# in type/. The generator rewrites its outputs only when their content
# changes, so an edit that changes nothing recompiles nothing. DEPENDS names
# the libraries that the classes and types need (their headers are found
# through them); HEADERS, headers made at build time that the description
# includes, are made before the generated code is compiled. PROGRAM (a top
# level): also the object library <target>_program, the composition's
# registration as the program's one composition, for the executable to link.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
include(${CMAKE_CURRENT_LIST_DIR}/QobaLayers.cmake)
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
  cmake_parse_arguments(ARG "PROGRAM" "DESCRIPTION" "WITH;CLASSES;HEADERS;DEPENDS" ${ARGN})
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
  qoba_level(${target} ${QOBA_LEVEL_COMPOSITION})
  target_include_directories(${target} PUBLIC ${output_dir})
  target_link_libraries(${target} PUBLIC zel_composition_engine ${ARG_DEPENDS})
  if(ARG_PROGRAM)
    add_custom_command(
      OUTPUT ${output_dir}/${stem}_program.cc
      COMMAND Python3::Interpreter -B ${QOBA_COMPOSITION_GENERATOR} ${description} ${continuations} ${inputs}
              --backend program --output-dir ${output_dir}
      DEPENDS ${description} ${continuation_files} ${input_files}
      COMMENT "Generating the program's registration of ${stem}"
      VERBATIM)
    # An object library: its registration runs at load only when its object is linked in whole.
    add_library(${target}_program OBJECT ${output_dir}/${stem}_program.cc)
    qoba_level(${target}_program ${QOBA_LEVEL_PROGRAM})
    target_link_libraries(${target}_program PUBLIC ${target} zel_runtime)
  endif()
endfunction()

# qoba_add_node_family(<family> CLASSES <class>... [HEADERS <header>...] [SOURCES <file>...]
#                      [DEPENDS <library>...] [FOLDER <folder>] [TARGET <name>] [ENTRIES <header name>])
# One family of node classes, the folder <family>/ beside the calling
# CMakeLists.txt (FOLDER names another): the library zel_node_<family>
# (TARGET) of its classes' code, <class>.cc for each class (or SOURCES), and
# the header Zel<Family>Entries.h (ENTRIES), generated from the classes'
# signatures (<class>.signature): the declarations of every entry point of
# the family, after HEADERS, the family's own headers (the types, records and
# helpers its classes share). Each class's code includes it, so an entry
# point that differs from its signature does not compile; the family's
# folder and the generated header's are its public include folders, DEPENDS
# the libraries its classes use. Adding a class is its two files and its
# name in CLASSES; configuring fails on a listed class whose files are
# missing and on a signature in the folder that no class lists (but a
# subcomposition's, whose code is generated with it).
function(qoba_add_node_family family)
  cmake_parse_arguments(ARG "" "FOLDER;TARGET;ENTRIES" "CLASSES;HEADERS;SOURCES;DEPENDS" ${ARGN})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${family})
  if(ARG_FOLDER)
    get_filename_component(folder ${ARG_FOLDER} ABSOLUTE)
  endif()
  set(target zel_node_${family})
  if(ARG_TARGET)
    set(target ${ARG_TARGET})
  endif()
  string(SUBSTRING ${family} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${family} 1 -1 rest)
  set(entries Zel${first}${rest}Entries)
  if(ARG_ENTRIES)
    get_filename_component(entries ${ARG_ENTRIES} NAME_WE)
  endif()
  set(signatures "")
  set(sources ${ARG_SOURCES})
  foreach(class ${ARG_CLASSES})
    set(signature ${folder}/${class}.signature)
    if(NOT EXISTS ${signature})
      message(FATAL_ERROR "${signature}: class ${class} of family ${family} has no signature")
    endif()
    list(APPEND signatures ${signature})
    if(NOT ARG_SOURCES)
      if(NOT EXISTS ${folder}/${class}.cc)
        message(FATAL_ERROR "${folder}/${class}.cc: class ${class} of family ${family} has no code")
      endif()
      list(APPEND sources ${folder}/${class}.cc)
    endif()
  endforeach()
  # A subcomposition's class is signed in its family's folder too; its code is the subcomposition's.
  file(GLOB signed CONFIGURE_DEPENDS ${folder}/*.signature)
  foreach(signature ${signed})
    file(STRINGS ${signature} subcomposition REGEX "^[ \t]*subcomposition[ \t]")
    if(NOT signature IN_LIST signatures AND NOT subcomposition)
      message(FATAL_ERROR "${signature}: a class of family ${family} that its CLASSES do not list")
    endif()
  endforeach()
  set(includes "")
  foreach(header ${ARG_HEADERS})
    list(APPEND includes --include ${header})
  endforeach()
  set(output_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/${target})
  file(GLOB generator_sources CONFIGURE_DEPENDS ${QOBA_COMPOSITION_GENERATOR_DIR}/*.py)
  add_custom_command(
    OUTPUT ${output_dir}/${entries}.h
    COMMAND Python3::Interpreter -B ${QOBA_COMPOSITION_GENERATOR} ${signatures} --backend entries ${includes}
            --output-dir ${output_dir} --stem ${entries}
    DEPENDS ${signatures} ${generator_sources}
    COMMENT "Declaring the entry points of the ${family} classes"
    VERBATIM)
  add_library(${target} STATIC ${sources} ${output_dir}/${entries}.h)
  qoba_level(${target} ${QOBA_LEVEL_NODE})
  target_include_directories(${target} PUBLIC ${folder} ${output_dir})
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
endfunction()
