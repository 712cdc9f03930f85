# The core's figures in one run, each against a baseline of the same run:
# ring to host event, command round trip, ring to popup, memory and idle CPU
# of the container program.
add_executable(bench_core ${CMAKE_CURRENT_LIST_DIR}/bench_core.cpp)
target_link_libraries(bench_core PRIVATE qv_settings qv_testsupport qv_control_tlb qv_console
  qv_cti_sim qv_common Qt6::Widgets qv_zmq)
target_compile_definitions(bench_core PRIVATE QV_CONTROL_LIBRARY="$<TARGET_FILE:dQuorvane_OCX>")
add_dependencies(bench_core dQuorvane_OCX quorvane_host)
