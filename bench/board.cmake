# The agent state board: a status text of 101 agents against a directory of
# 1024, parsed and the tiles refreshed, vs parsing alone.
add_executable(bench_state_board_update ${CMAKE_CURRENT_LIST_DIR}/bench_state_board_update.cpp)
target_link_libraries(bench_state_board_update PRIVATE qv_settings qv_views qv_cti_sim qv_common
  Qt6::Widgets)
