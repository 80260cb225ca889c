# Every sanitizer setting of the build, in one place: the QOBA_SANITIZER
# option and its compiler and linker flags, the suppression files, and the
# sanitizers' run-time options that the test scripts and the tests that start
# the program give it.
#
# QOBA_SANITIZER: "address" (AddressSanitizer with UndefinedBehaviorSanitizer),
# "thread" (ThreadSanitizer) or empty.
set(QOBA_SANITIZER "" CACHE STRING "Sanitizer for every target: address, thread or empty")

if(QOBA_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QOBA_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QOBA_SANITIZER STREQUAL "")
  message(FATAL_ERROR "QOBA_SANITIZER must be address, thread or empty, not '${QOBA_SANITIZER}'")
endif()
if(NOT QOBA_SANITIZER STREQUAL "")
  # A sanitizer tree holds some ninety test programs, each with every library
  # it uses linked in: kept small, so that a full test run fits on a small disk.
  # Linked at a fixed address, a program needs no load-time relocation for each
  # check's static data (a third of a position-independent test program under
  # UndefinedBehaviorSanitizer), and its debug sections are compressed
  # (the sanitizers' symbolizers and gdb read them as they are). The compiler
  # hands its assembly to the assembler through a pipe, not through a file in
  # the temporary folder (some 20 MB at a time for the largest sources).
  add_compile_options(-gz -pipe)
  add_link_options(-gz -no-pie)
endif()
if(QOBA_BUILD_FUZZERS)
  # Coverage feedback in every library the targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Leaks and races inside Debian's libraries that our code cannot mend, each
# file saying which library and why.
set(QOBA_LSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tools/lsan.supp)
set(QOBA_TSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tools/tsan.supp)
# The font libraries' own blocks, kept past their last use, for a program
# that draws text (compiled into it; it does nothing without LeakSanitizer).
set(QOBA_FONT_LEAK_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tests/library/text/TextLeakSuppressions.cc)

# qoba_font_leak_suppressions(<target>): in sanitizer builds, the font
# libraries' own blocks are left to the leak checker's suppressions in
# <target>, a program, as in the tests.
function(qoba_font_leak_suppressions target)
  if(QOBA_SANITIZER)
    target_sources(${target} PRIVATE ${QOBA_FONT_LEAK_SUPPRESSIONS})
  endif()
endfunction()

# The sanitizers' run-time options for the test suite, each kept when the
# environment already sets it.
# intercept_tls_get_addr=0: LeakSanitizer's runtime in GCC 12 guesses the extent of
# a thread's dynamic TLS block (the libraries Mesa loads at run time) from the 16
# bytes before it when the block starts 16 bytes into a page; there it reads
# the heap's own chunk header, and the leak check at exit then scans a range that
# does not exist and dies ("Tracer caught signal 11"), in about one thread in 256
# of those that drew. Those blocks are still scanned: the loader allocates them,
# and allocations of the loader are roots to LeakSanitizer.
set(QOBA_ASAN_OPTIONS "detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0")
set(QOBA_LSAN_OPTIONS "suppressions=${QOBA_LSAN_SUPPRESSIONS}:print_suppressions=0")
set(QOBA_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1")
set(QOBA_TSAN_OPTIONS "halt_on_error=1:second_deadlock_stack=1:suppressions=${QOBA_TSAN_SUPPRESSIONS}")
# The scripts (tools/test.sh, tools/stress.sh, tools/fuzz.sh) read the same
# options from the build tree, after configuring it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qoba-sanitizers.sh CONTENT [[
# The sanitizers' run-time options (made by cmake/QobaSanitizers.cmake): each
# one the environment already sets is kept.
export ASAN_OPTIONS=${ASAN_OPTIONS:-@QOBA_ASAN_OPTIONS@}
export LSAN_OPTIONS=${LSAN_OPTIONS:-@QOBA_LSAN_OPTIONS@}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-@QOBA_UBSAN_OPTIONS@}
export TSAN_OPTIONS=${TSAN_OPTIONS:-@QOBA_TSAN_OPTIONS@}
]] @ONLY)
