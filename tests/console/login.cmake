# The login sequence inside the console, against the simulator and the
# fixture database.
qv_add_test(NAME tst_login SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_login.cpp
  LIBS qv_console qv_cti_sim qv_common FIXTURES db)
