# The transfer dialog against the simulator and the fixture database.
qv_add_test(NAME tst_transfer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_transfer.cpp ${CMAKE_CURRENT_LIST_DIR}/TransferRig.h
  LIBS qv_console qv_cti_sim qv_common Qt6::Network qv_zmq FIXTURES db)
# The dial, extension and transfer dialogs take the keyboard when they open,
# with and without a window manager on the X server.
qv_add_test(NAME tst_dialog_keyboard GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dialog_keyboard.cpp ${CMAKE_CURRENT_LIST_DIR}/TransferRig.h
  LIBS qv_console qv_views qv_dialogs qv_cti_sim qv_common Qt6::Network qv_zmq FIXTURES db)
