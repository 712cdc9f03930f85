qv_add_test(NAME tst_processes SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_processes.cpp LIBS qv_platform)
# The helper program is built with the utility tests.
add_dependencies(tst_processes argv_echo_sleeper)
target_compile_definitions(tst_processes PRIVATE
  QV_ARGV_ECHO="$<TARGET_FILE:argv_echo_sleeper>")
