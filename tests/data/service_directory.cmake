qv_add_test(NAME tst_service_directory
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_service_directory.cpp
  LIBS qv_data)
