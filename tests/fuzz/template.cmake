# The report template reader, fed arbitrary bytes.
veko_add_fuzzer(template_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/template_fuzzer.cpp LIBS vekoreports)
