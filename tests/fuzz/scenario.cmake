# The simulator's scenario files.
veko_add_fuzzer(fuzz_scenario SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_scenario.cpp LIBS vekosim)
