# The test history at 100,000 runs on SQLite and on a real PostgreSQL server (`make bench`; figures in history.md).
if(TARGET vekohistorytestsupport)
    add_executable(bench_history ${CMAKE_CURRENT_LIST_DIR}/history/bench_history.cpp)
    target_link_libraries(bench_history PRIVATE vekohistorytestsupport vekoui)
    set_target_properties(bench_history PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
