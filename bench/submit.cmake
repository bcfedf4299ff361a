# Zipping a large log for a log submission: time, memory and window pumps.
add_executable(bench_submitzip ${CMAKE_CURRENT_LIST_DIR}/submitzip.cpp)
target_link_libraries(bench_submitzip PRIVATE vekosubmit vekocore)
set_target_properties(bench_submitzip PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
