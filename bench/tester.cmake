# Cost per reply line of the tester port functions (`make bench`).
if(benchmark_FOUND)
    add_executable(bench_tester ${CMAKE_CURRENT_LIST_DIR}/tester.cpp)
    target_link_libraries(bench_tester PRIVATE vekotester vekosim benchmark::benchmark)
    set_target_properties(bench_tester PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
