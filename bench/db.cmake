# The database procedures at the size of a real site (scripts/bench-db runs
# it): a generated site for LOAD DATA, then every procedure cold and warm and
# a load of agents, over the client's own connection recipe.
add_executable(bench_db ${CMAKE_CURRENT_LIST_DIR}/bench_db.cpp)
target_link_libraries(bench_db PRIVATE qv_data Qt6::Core)
