# Round trip of a CTI command through the request client vs raw REQ/REP.
add_executable(bench_cti_roundtrip ${CMAKE_CURRENT_LIST_DIR}/bench_cti_roundtrip.cpp)
target_link_libraries(bench_cti_roundtrip PRIVATE qv_settings qv_console qv_cti_sim qv_common
  Qt6::Core qv_zmq)
