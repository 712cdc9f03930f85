# Memo editor, bell-sound test and program log viewer on a real X server; the
# log viewer's editor is the argument recorder.
qv_add_test(NAME tst_small_dialogs GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_small_dialogs.cpp
  LIBS qv_dialogs)
add_dependencies(tst_small_dialogs argv_echo_sleeper)
target_compile_definitions(tst_small_dialogs PRIVATE
  QV_ARGV_ECHO="$<TARGET_FILE:argv_echo_sleeper>")
