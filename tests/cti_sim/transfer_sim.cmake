# The simulator's transfers and its agent-list fault, at the wire.
qv_add_test(NAME tst_ctisim_transfer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ctisim_transfer.cpp ${CMAKE_CURRENT_LIST_DIR}/SimTestUtil.h
  LIBS qv_cti_sim qv_common Qt6::Network qv_zmq)
