# The console from the keyboard alone: key presses through XTEST on the X
# server, as a keyboard would send them; requests checked at the simulator.
qv_add_test(NAME tst_console_keys GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_console_keys.cpp
  LIBS qv_console qv_cti_sim qv_common Qt6::Network qv_zmq qv_testkeyboard)
