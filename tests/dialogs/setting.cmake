# The settings dialog on X, alone and opened by the console; the programs it
# starts are the argument recorder under their names.
qv_add_test(NAME tst_setting SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_setting.cpp
  LIBS qv_console GUI)
add_dependencies(tst_setting fake_map_program)
target_compile_definitions(tst_setting PRIVATE QV_FAKE_PROGRAM="$<TARGET_FILE:fake_map_program>"
  QV_PROGRAM_VERSION="${PROJECT_VERSION}")
