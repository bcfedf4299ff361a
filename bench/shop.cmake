# The shop's figures and dashboard over a seeded history of 1,000,000 runs (`make bench`; figures in shop.md).
find_package(PostgreSQL QUIET)
find_package(SQLite3 QUIET)
if(TARGET vekohistory AND PostgreSQL_FOUND AND SQLite3_FOUND)
    add_executable(bench_shop
        ${CMAKE_CURRENT_LIST_DIR}/shop/bench_shop.cpp
        ${CMAKE_CURRENT_LIST_DIR}/shop/cachedpostgres.cpp
        ${CMAKE_CURRENT_LIST_DIR}/shop/plainfigures.cpp
        ${CMAKE_CURRENT_LIST_DIR}/shop/seedwriter.cpp
        ${CMAKE_CURRENT_LIST_DIR}/shop/shopseed.cpp)
    target_link_libraries(bench_shop PRIVATE vekohistory Qt6::Network PostgreSQL::PostgreSQL SQLite::SQLite3)
    set_target_properties(bench_shop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
