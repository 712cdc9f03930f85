qv_add_test(NAME tst_console SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_console.cpp LIBS qv_console GUI)
