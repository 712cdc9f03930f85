qv_add_test(NAME tst_db_procedures
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_db_procedures.cpp ${CMAKE_CURRENT_LIST_DIR}/DbClient.h
  LIBS PkgConfig::MARIADB
  FIXTURES db)
