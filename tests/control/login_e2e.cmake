# Login and recovery through the control's dispatch interface, against the
# simulator (in-process) and the fixture database.
foreach(t tst_login_e2e tst_login_recovery)
  qv_add_test(NAME ${t}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${t}.cpp ${CMAKE_CURRENT_LIST_DIR}/LoginE2E.h
            ${CMAKE_CURRENT_LIST_DIR}/ControlFixture.h
    LIBS qv_control_tlb qv_cti_sim qv_common Qt6::Widgets qv_zmq
    FIXTURES db)
  target_compile_definitions(${t} PRIVATE QV_CONTROL_LIBRARY="$<TARGET_FILE:dQuorvane_OCX>")
  add_dependencies(${t} dQuorvane_OCX)
endforeach()
