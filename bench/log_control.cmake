# Redrawing the customer log's 200 rows: time per redraw and the longest
# stretch without handling pending messages.
add_executable(bench_log_control_redraw ${CMAKE_CURRENT_LIST_DIR}/bench_log_control_redraw.cpp)
target_link_libraries(bench_log_control_redraw PRIVATE qv_settings qv_views qv_data Qt6::Widgets)
