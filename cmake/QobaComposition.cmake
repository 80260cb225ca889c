# qoba_add_composition(<target> DESCRIPTION <file> [DEPENDS targets...])
# Generates C++ from a composition description at build time (into the build
# tree; generated sources are never committed) and builds it as a static
# library over the event engine. The generator rewrites its outputs only when
# their content changes, so an edit that changes nothing recompiles nothing.
# DEPENDS names the libraries that the description's classes and types need
# (their headers are found through them).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QOBA_COMPOSITION_GENERATOR_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools/generator)
set(QOBA_COMPOSITION_GENERATOR ${QOBA_COMPOSITION_GENERATOR_DIR}/qoba_composition.py)

function(qoba_add_composition target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "DEPENDS" ${ARGN})
  if(NOT ARG_DESCRIPTION)
    message(FATAL_ERROR "qoba_add_composition(${target}): DESCRIPTION is required")
  endif()
  get_filename_component(description ${ARG_DESCRIPTION} ABSOLUTE)
  get_filename_component(stem ${description} NAME_WE)
  set(output_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/${target})
  file(GLOB generator_sources ${QOBA_COMPOSITION_GENERATOR_DIR}/*.py)
  add_custom_command(
    OUTPUT ${output_dir}/${stem}.h ${output_dir}/${stem}.cc
    COMMAND Python3::Interpreter -B ${QOBA_COMPOSITION_GENERATOR} ${description} --output-dir ${output_dir}
    DEPENDS ${description} ${generator_sources}
    COMMENT "Generating composition ${target} from ${stem}"
    VERBATIM)
  add_library(${target} STATIC ${output_dir}/${stem}.cc ${output_dir}/${stem}.h)
  target_include_directories(${target} PUBLIC ${output_dir})
  target_link_libraries(${target} PUBLIC zel_composition_engine ${ARG_DEPENDS})
endfunction()
