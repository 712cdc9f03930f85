# States, call controls and the console's message table, without a window,
# against the simulator.
qv_add_test(NAME tst_callcontrols
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_callcontrols.cpp ${CMAKE_CURRENT_LIST_DIR}/CallRig.h
  LIBS qv_console qv_cti_sim qv_common Qt6::Network qv_zmq)
qv_add_test(NAME tst_eventdispatch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_eventdispatch.cpp ${CMAKE_CURRENT_LIST_DIR}/CallRig.h
  LIBS qv_console qv_cti_sim qv_common Qt6::Network qv_zmq)
# The console form with its call handling, on a real X server.
qv_add_test(NAME tst_console_calls GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_console_calls.cpp
  LIBS qv_console qv_cti_sim qv_common Qt6::Network qv_zmq)
