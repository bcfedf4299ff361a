add_executable(bench_firmware_hex ${CMAKE_CURRENT_SOURCE_DIR}/firmwarehexbench.cpp)
target_compile_definitions(bench_firmware_hex PRIVATE VEKO_HEX_TOOL="$<TARGET_FILE:veko5000-hex>")
add_dependencies(bench_firmware_hex veko5000-hex)
set_target_properties(bench_firmware_hex PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    AUTOMOC OFF AUTOUIC OFF)

add_executable(bench_firmware_program ${CMAKE_CURRENT_SOURCE_DIR}/firmwareprogrambench.cpp)
target_link_libraries(bench_firmware_program PRIVATE vekofirmwareupdate)
target_compile_definitions(bench_firmware_program PRIVATE VEKO_SIM_TOOL="$<TARGET_FILE:veko5000-sim>")
add_dependencies(bench_firmware_program veko5000-sim)
set_target_properties(bench_firmware_program PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    AUTOUIC OFF)
