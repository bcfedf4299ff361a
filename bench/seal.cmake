# Seals: what sealing adds to a 999-lap run's end, and verify of 100,000 records beside its libcrypto floor.
if(TARGET vekohistory)
    find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
    add_executable(bench_seal ${CMAKE_CURRENT_LIST_DIR}/seal/bench_seal.cpp)
    target_link_libraries(bench_seal PRIVATE vekohistory OpenSSL::Crypto)
    set_target_properties(bench_seal PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
