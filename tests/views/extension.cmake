# The extension dial tree on X, against the simulator and the fixture database.
qv_add_test(NAME tst_extension_makecall GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_extension_makecall.cpp
          ${PROJECT_SOURCE_DIR}/tests/console/CallRig.h
  LIBS qv_console qv_views qv_cti_sim qv_common Qt6::Network qv_zmq FIXTURES db)
