# The whole control from the keyboard alone (XTEST key presses on the X
# server): the Tab walk from the strip to the board, a tile's menu and the
# dial dialog, against the simulator (in-process) and the fixture database.
qv_add_test(NAME tst_keys_e2e GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keys_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/LoginE2E.h
          ${CMAKE_CURRENT_LIST_DIR}/ControlFixture.h
  LIBS qv_control_tlb qv_cti_sim qv_common qv_platform Qt6::Widgets qv_zmq qv_testkeyboard
  FIXTURES db)
target_compile_definitions(tst_keys_e2e PRIVATE QV_CONTROL_LIBRARY="$<TARGET_FILE:dQuorvane_OCX>")
add_dependencies(tst_keys_e2e dQuorvane_OCX)
