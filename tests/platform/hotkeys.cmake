# Runs on the X server scripts/test starts; presses keys through XTEST.
qv_add_test(NAME tst_hotkeys SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hotkeys.cpp
  LIBS qv_platform qv_testkeyboard GUI)
