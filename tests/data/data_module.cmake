qv_add_test(NAME tst_db_module
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_module.cpp ${CMAKE_CURRENT_LIST_DIR}/DataTestDb.h
  LIBS qv_data FIXTURES db)

# Stops and restarts the shared fixture server, so nothing else may run meanwhile.
qv_add_test(NAME tst_db_outage
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_outage.cpp ${CMAKE_CURRENT_LIST_DIR}/DataTestDb.h
  LIBS qv_data FIXTURES db)
set_property(TEST tst_db_outage APPEND PROPERTY ENVIRONMENT
  "QV_SCRIPTS_DIR=${PROJECT_SOURCE_DIR}/scripts")
set_tests_properties(tst_db_outage PROPERTIES RUN_SERIAL TRUE)

qv_add_test(NAME tst_log_control_worker
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_log_control_worker.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LogControlTestData.h ${CMAKE_CURRENT_LIST_DIR}/DataTestDb.h
  LIBS qv_data FIXTURES db)
