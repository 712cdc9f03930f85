# The call-history views against the fixture database on a real X server.
qv_add_test(NAME tst_history_views GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_history_views.cpp ${CMAKE_CURRENT_LIST_DIR}/HistoryFixture.h
  LIBS qv_views qv_data Qt6::Widgets Qt6::Network FIXTURES db)
# The console's history window, in-form panel and window entries, with the
# dial dialog and recordings against the CTI simulator.
qv_add_test(NAME tst_history_console GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_history_console.cpp ${CMAKE_CURRENT_LIST_DIR}/HistoryFixture.h
  LIBS qv_console qv_views qv_cti_sim qv_common Qt6::Network qv_zmq FIXTURES db)
