# Helper program for the process tests: a name longer than the kernel's
# 15-character process name, so lookups by executable name are exercised.
add_executable(argv_echo_sleeper ${CMAKE_CURRENT_LIST_DIR}/argv_echo.cpp)
set_target_properties(argv_echo_sleeper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/helpers)

qv_add_test(NAME tst_util SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_util.cpp LIBS qv_common)
add_dependencies(tst_util argv_echo_sleeper)
target_compile_definitions(tst_util PRIVATE
  QV_ARGV_ECHO="$<TARGET_FILE:argv_echo_sleeper>")
