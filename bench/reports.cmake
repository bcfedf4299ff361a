# A 66,000-line verbose report to PDF through the shipped template, beside enscript | ps2pdf on the same
# lines; `make bench` runs it from build/bench.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/reports_bench.py ${CMAKE_BINARY_DIR}/bench/reports_bench @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
