qv_add_test(NAME tst_hotspotimage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hotspotimage.cpp
  LIBS qv_common GUI)
