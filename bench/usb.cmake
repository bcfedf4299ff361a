# A 99-lap certification over the emulated USB chip against the same run over the virtual device.
add_executable(bench_usb ${CMAKE_CURRENT_SOURCE_DIR}/usb/bench_usb.cpp)
target_link_libraries(bench_usb PRIVATE vekoui vekosimusb)
set_target_properties(bench_usb PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(bench_usb veko5000-sim)
