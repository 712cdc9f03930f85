# The transfer dialog against the simulator and the fixture database.
qv_add_test(NAME tst_transfer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_transfer.cpp ${CMAKE_CURRENT_LIST_DIR}/TransferRig.h
  LIBS qv_console qv_cti_sim qv_common Qt6::Network qv_zmq FIXTURES db)
