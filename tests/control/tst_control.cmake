# The control driven as a host drives it: found through its registration,
# loaded, called by DISPID. The tests never link the control library.
qv_add_test(NAME tst_control_dispatch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_control_dispatch.cpp ${CMAKE_CURRENT_LIST_DIR}/ControlFixture.h
  LIBS qv_control_tlb qv_common Qt6::Widgets)
target_compile_definitions(tst_control_dispatch PRIVATE
  QV_CONTROL_LIBRARY="$<TARGET_FILE:dQuorvane_OCX>")
add_dependencies(tst_control_dispatch dQuorvane_OCX)

# The container program end to end, on a real X server.
# Its logins reach the fixture database (a refused one answers without a
# message box) and, for a full login, the simulator program.
qv_add_test(NAME tst_control_host GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_control_host.cpp ${CMAKE_SOURCE_DIR}/host/LoginArgument.cpp
  LIBS qv_common Qt6::Network
  FIXTURES db)
target_compile_definitions(tst_control_host PRIVATE
  QV_CONTROL_LIBRARY="$<TARGET_FILE:dQuorvane_OCX>"
  QV_HOST_PROGRAM="$<TARGET_FILE:quorvane_host>"
  QV_SIM_PROGRAM="$<TARGET_FILE:cti_sim>")
add_dependencies(tst_control_host dQuorvane_OCX quorvane_host cti_sim)

# One platform library per process: the control and the programs link the
# shared one rather than copies, and the control exports only its entry points.
add_test(NAME tst_control_linkage
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_linkage.sh ${CMAKE_NM} ${CMAKE_READELF}
    $<TARGET_FILE:qv_platform> $<TARGET_FILE:dQuorvane_OCX> $<TARGET_FILE:quorvane_host>
    $<TARGET_FILE:tst_control_dispatch>)

# The customer log's double click as the host receives it.
qv_add_test(NAME tst_control_custlog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_control_custlog.cpp ${CMAKE_CURRENT_LIST_DIR}/ControlFixture.h
  LIBS qv_control_tlb qv_common Qt6::Widgets)
target_compile_definitions(tst_control_custlog PRIVATE
  QV_CONTROL_LIBRARY="$<TARGET_FILE:dQuorvane_OCX>")
add_dependencies(tst_control_custlog dQuorvane_OCX)
