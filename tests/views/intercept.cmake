# The waiting-customer dialog against the simulator.
qv_add_test(NAME tst_intercept
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_intercept.cpp ${PROJECT_SOURCE_DIR}/tests/console/CallRig.h
  LIBS qv_console qv_cti_sim qv_common Qt6::Network qv_zmq)
