qv_add_test(NAME tst_ringpopup_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ringpopup_rules.cpp
  LIBS qv_dialogs)

# The map program the popup starts: the argument recorder under the map
# program's name (copied into each test's application folder).
add_executable(fake_map_program ${PROJECT_SOURCE_DIR}/tests/common/argv_echo.cpp)
set_target_properties(fake_map_program PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/helpers)

qv_add_test(NAME tst_ringpopup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ringpopup.cpp ${CMAKE_CURRENT_LIST_DIR}/PopupTestDb.h
          ${PROJECT_SOURCE_DIR}/tests/data/DataTestDb.h
  LIBS qv_dialogs GUI FIXTURES db)
add_dependencies(tst_ringpopup fake_map_program)
target_compile_definitions(tst_ringpopup PRIVATE
  QV_FAKE_MAP="$<TARGET_FILE:fake_map_program>")

# The popup on a real ring: simulator, event receiver, console, database.
qv_add_test(NAME tst_console_popup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_console_popup.cpp ${CMAKE_CURRENT_LIST_DIR}/PopupTestDb.h
  LIBS qv_console qv_channels qv_cti_sim qv_common Qt6::Network qv_zmq GUI FIXTURES db)
add_dependencies(tst_console_popup fake_map_program)
target_compile_definitions(tst_console_popup PRIVATE
  QV_FAKE_MAP="$<TARGET_FILE:fake_map_program>")
