qv_add_test(NAME tst_makecall_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_makecall_rules.cpp
  LIBS qv_dialogs)

# The dial dialog on X against the fixture database (its own company key).
qv_add_test(NAME tst_makecall
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_makecall.cpp ${CMAKE_CURRENT_LIST_DIR}/PopupTestDb.h
          ${PROJECT_SOURCE_DIR}/tests/data/DataTestDb.h
  LIBS qv_dialogs GUI FIXTURES db)
