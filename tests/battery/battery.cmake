# Reliability battery: the control and its parts under faults (servers
# stopped, frozen, restarted; late replies; full disks; killed writers).
qv_add_test(NAME tst_battery_restart
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_battery_restart.cpp
          ${PROJECT_SOURCE_DIR}/tests/control/LoginE2E.h ${PROJECT_SOURCE_DIR}/tests/control/ControlFixture.h
  LIBS qv_control_tlb qv_cti_sim qv_common Qt6::Widgets qv_zmq
  FIXTURES db)
target_compile_definitions(tst_battery_restart PRIVATE
  QV_CONTROL_LIBRARY="$<TARGET_FILE:dQuorvane_OCX>")
add_dependencies(tst_battery_restart dQuorvane_OCX)

qv_add_test(NAME tst_battery_cti
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_battery_cti.cpp
  LIBS qv_console qv_common Qt6::Network qv_zmq)
add_dependencies(tst_battery_cti cti_sim)

qv_add_test(NAME tst_battery_login
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_battery_login.cpp
          ${PROJECT_SOURCE_DIR}/tests/control/LoginE2E.h ${PROJECT_SOURCE_DIR}/tests/control/ControlFixture.h
  LIBS qv_control_tlb qv_cti_sim qv_common Qt6::Widgets Qt6::Network qv_zmq
  FIXTURES db)
target_compile_definitions(tst_battery_login PRIVATE
  QV_CONTROL_LIBRARY="$<TARGET_FILE:dQuorvane_OCX>" QV_HOST_PROGRAM="$<TARGET_FILE:quorvane_host>")
add_dependencies(tst_battery_login dQuorvane_OCX quorvane_host cti_sim)

# Freezes the shared fixture server, so nothing else may run meanwhile.
qv_add_test(NAME tst_battery_db
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_battery_db.cpp ${PROJECT_SOURCE_DIR}/tests/data/DataTestDb.h
  LIBS qv_data FIXTURES db)
set_tests_properties(tst_battery_db PROPERTIES RUN_SERIAL TRUE)

add_executable(battery_helper ${CMAKE_CURRENT_LIST_DIR}/battery_helper.cpp)
target_link_libraries(battery_helper PRIVATE qv_settings qv_common)
set_target_properties(battery_helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
qv_add_test(NAME tst_battery_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_battery_files.cpp
  LIBS qv_common)
add_dependencies(tst_battery_files battery_helper)
