# Fuzz targets of the parsers that read outside bytes (fuzz/).
#
# With -DQV_FUZZ=ON (clang only; scripts/fuzz configures build-fuzz/ so) the
# tree builds nothing but these targets, as libFuzzer programs under
# AddressSanitizer and UndefinedBehaviorSanitizer, and CTest runs each for
# QV_FUZZ_SECONDS on its corpus. Without it each target is an ordinary program
# of the main build that replays its corpus and regression inputs once, so the
# harnesses keep compiling and a fixed crash stays fixed with any compiler.
#
#   qv_add_fuzz_target(NAME fuzz_x SOURCES fuzz/fuzz_x.cpp more.cpp LIBS qv_fuzz_core
#                      [SECONDS n] [MAX_LEN bytes])
#
# Inputs: fuzz/corpus/<NAME>/ (seeds, kept small) and fuzz/regressions/<NAME>/
# (inputs that once failed; a file per fixed fault). New inputs that libFuzzer
# finds go to the build folder, never into the source tree.

option(QV_FUZZ "Build only the libFuzzer targets (clang, ASan+UBSan)" OFF)
set(QV_FUZZ_SECONDS 60 CACHE STRING "How long CTest runs each fuzz target (seconds)")
# 0: a new random seed each run. The test suite fixes it, so that its verdict
# depends on the code and not on the draw; scripts/fuzz alone explores anew.
set(QV_FUZZ_SEED 0 CACHE STRING "libFuzzer seed of the bounded runs (0: random)")

set(QV_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)

# Compile options of code that a fuzz target links (libFuzzer's coverage, no main).
function(qv_fuzz_instrument target)
  if(QV_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link ${QV_FUZZ_SANITIZERS})
    target_link_options(${target} PUBLIC ${QV_FUZZ_SANITIZERS})
  endif()
endfunction()

function(qv_add_fuzz_target)
  cmake_parse_arguments(F "" "NAME;SECONDS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS ${QV_FUZZ_SECONDS})
  endif()
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${F_NAME})
  set(regressions ${PROJECT_SOURCE_DIR}/fuzz/regressions/${F_NAME})
  file(MAKE_DIRECTORY ${corpus} ${regressions})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE qv_settings ${F_LIBS})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set(env "QT_QPA_PLATFORM=offscreen" "QV_TEST_ROOT=${CMAKE_BINARY_DIR}/test-home/${F_NAME}"
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(QV_FUZZ)
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer ${QV_FUZZ_SANITIZERS})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer ${QV_FUZZ_SANITIZERS})
    set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${F_NAME})
    set(artifacts ${CMAKE_BINARY_DIR}/fuzz-artifacts)
    file(MAKE_DIRECTORY ${work} ${artifacts})
    set(len "")
    if(F_MAX_LEN)
      set(len -max_len=${F_MAX_LEN})
    endif()
    # Every input that ever failed first, on its own, then the bounded run.
    add_test(NAME ${F_NAME}_regressions COMMAND ${F_NAME} -runs=0
      -artifact_prefix=${artifacts}/${F_NAME}-regression- ${regressions} ${corpus})
    add_test(NAME ${F_NAME}
      COMMAND ${F_NAME} -max_total_time=${F_SECONDS} -seed=${QV_FUZZ_SEED} -timeout=20
              -rss_limit_mb=2048
              -print_final_stats=1 -artifact_prefix=${artifacts}/${F_NAME}- ${len}
              ${work} ${corpus} ${regressions})
    math(EXPR limit "${F_SECONDS} * 3 + 120")
    set_tests_properties(${F_NAME} PROPERTIES ENVIRONMENT "${env}" LABELS fuzz TIMEOUT ${limit})
    set_tests_properties(${F_NAME}_regressions PROPERTIES ENVIRONMENT "${env}" LABELS fuzz
      TIMEOUT 300)
  else()
    target_sources(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    add_test(NAME ${F_NAME}_regressions COMMAND ${F_NAME} ${regressions} ${corpus})
    set_tests_properties(${F_NAME}_regressions PROPERTIES ENVIRONMENT "${env}" LABELS fuzz
      TIMEOUT 300)
  endif()
endfunction()
