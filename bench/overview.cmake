# The run overview: a 999-lap grid filled verdict by verdict and repainted, beside a paint of one fill per
# cell (`make bench`).
if(benchmark_FOUND)
    add_executable(bench_overview ${CMAKE_CURRENT_LIST_DIR}/overview/bench_overview.cpp)
    target_link_libraries(bench_overview PRIVATE vekoui benchmark::benchmark)
    set_target_properties(bench_overview PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
