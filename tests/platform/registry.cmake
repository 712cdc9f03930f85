# The test binary doubles as the concurrent writer process (see main()).
qv_add_test(NAME tst_registry SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_registry.cpp LIBS qv_platform)
