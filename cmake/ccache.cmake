# ccache as every target's compiler launcher, through a script that sets its environment, so that a build started
# by `cmake --build` or an editor reuses the cache as `make build` does. CI turns it off: its one build from a
# fresh clone would only fill a cache.
option(VEKO_CCACHE "Compile through ccache where it is installed" ON)
if(NOT VEKO_CCACHE)
    return()
endif()
find_program(VEKO_CCACHE_PROGRAM ccache)
if(NOT VEKO_CCACHE_PROGRAM)
    return()
endif()
cmake_path(GET CMAKE_SOURCE_DIR PARENT_PATH VEKO_CCACHE_BASEDIR)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ccache-launcher.in ${CMAKE_BINARY_DIR}/ccache-launcher @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launcher)
