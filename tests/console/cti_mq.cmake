# CTI request/reply client against the simulator and a bare REP peer.
qv_add_test(NAME tst_cti_mq
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cti_mq.cpp ${CMAKE_CURRENT_LIST_DIR}/CtiTestPeer.h
  LIBS qv_console qv_cti_sim qv_common Qt6::Network qv_zmq)
qv_add_test(NAME tst_cti_mq_console
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cti_mq_console.cpp ${CMAKE_CURRENT_LIST_DIR}/CtiTestPeer.h
  LIBS qv_console qv_common qv_zmq GUI)
