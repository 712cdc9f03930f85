# Every dialog's fields named after their labels and walked by Tab in their
# laid-out order, on a real X server.
qv_add_test(NAME tst_dialog_fields GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dialog_fields.cpp
  LIBS qv_dialogs qv_views)
