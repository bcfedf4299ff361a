# A 999-lap certification through the real window against the in-process tester with instant replies.
add_executable(bench_testrun ${CMAKE_CURRENT_SOURCE_DIR}/testrun/bench_testrun.cpp)
target_link_libraries(bench_testrun PRIVATE vekoui vekosim)
set_target_properties(bench_testrun PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
