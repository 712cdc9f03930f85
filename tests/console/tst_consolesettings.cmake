qv_add_test(NAME tst_consolesettings SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_consolesettings.cpp
  LIBS qv_console)
