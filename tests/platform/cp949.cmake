qv_add_test(NAME tst_cp949 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cp949.cpp LIBS qv_platform)
