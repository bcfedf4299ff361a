# The tester's replies as the run reads them, the bootloader's as the programmer reads them, the
# virtual-device files and the calibration date.
veko_add_fuzzer(fuzz_testerreply SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_testerreply.cpp LIBS vekotestrun)
veko_add_fuzzer(fuzz_bootloader SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_bootloader.cpp LIBS vekofirmwareupdate)
veko_add_fuzzer(fuzz_virtualdevice SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_virtualdevice.cpp LIBS vekotester)
veko_add_fuzzer(fuzz_calibrationdate SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_calibrationdate.cpp LIBS vekotester)
