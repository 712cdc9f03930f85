# The call-history views against the fixture database on a real X server.
qv_add_test(NAME tst_history_views GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_history_views.cpp ${CMAKE_CURRENT_LIST_DIR}/HistoryFixture.h
  LIBS qv_views qv_data Qt6::Widgets Qt6::Network FIXTURES db)
