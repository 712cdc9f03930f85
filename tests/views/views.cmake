# The customer log view: grid rules, refresh cycle, menu and row actions,
# against the fixture database on a real X server.
qv_add_test(NAME tst_cti_log_control GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cti_log_control.cpp
          ${PROJECT_SOURCE_DIR}/tests/data/LogControlTestData.h
  LIBS qv_views qv_data Qt6::Widgets FIXTURES db)
