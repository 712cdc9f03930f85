# The console on the accessibility interface and the keyboard alone: the
# strip's areas and call buttons found by name and role, pressed through
# their actions, toggles read back, name changes heard; against the simulator.
qv_add_test(NAME tst_console_access GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_console_access.cpp
  LIBS qv_console qv_cti_sim qv_common Qt6::Network qv_zmq)
