# Loading a long history from the settings file into the real window.
if(benchmark_FOUND)
    add_executable(bench_settings ${CMAKE_CURRENT_LIST_DIR}/settingsload.cpp)
    target_link_libraries(bench_settings PRIVATE vekoui benchmark::benchmark)
    set_target_properties(bench_settings PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
