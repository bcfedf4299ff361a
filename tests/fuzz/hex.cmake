veko_add_fuzzer(fuzz_hex SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hexfuzzer.cpp LIBS vekofirmware)
