# Call ends of answered and unanswered calls through the control, popups on
# with automatic closing, against the simulator and the fixture database.
qv_add_test(NAME tst_call_ends_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_call_ends_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/LoginE2E.h
          ${CMAKE_CURRENT_LIST_DIR}/ControlFixture.h ${PROJECT_SOURCE_DIR}/tests/data/DataTestDb.h
  LIBS qv_control_tlb qv_cti_sim qv_data qv_common Qt6::Widgets qv_zmq
  FIXTURES db)
target_compile_definitions(tst_call_ends_e2e PRIVATE QV_CONTROL_LIBRARY="$<TARGET_FILE:dQuorvane_OCX>")
add_dependencies(tst_call_ends_e2e dQuorvane_OCX)
