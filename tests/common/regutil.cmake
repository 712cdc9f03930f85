qv_add_test(NAME tst_regutil SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_regutil.cpp LIBS qv_common)
