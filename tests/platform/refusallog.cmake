qv_add_test(NAME tst_refusallog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_refusallog.cpp LIBS qv_platform)
