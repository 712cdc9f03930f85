# Runs on the X server scripts/test starts; presses keys through XTEST.
pkg_check_modules(XCB_XTEST REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
qv_add_test(NAME tst_hotkeys SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hotkeys.cpp
  LIBS qv_platform PkgConfig::XCB_XTEST GUI)
