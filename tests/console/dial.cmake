# Dialling through the console's dial windows, on X, against the simulator
# and the fixture database.
qv_add_test(NAME tst_console_dial GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_console_dial.cpp ${CMAKE_CURRENT_LIST_DIR}/CallRig.h
  LIBS qv_console qv_cti_sim qv_common Qt6::Network qv_zmq FIXTURES db)
