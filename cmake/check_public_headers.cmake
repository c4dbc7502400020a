# cmake -DSOURCE_DIR=<repository> -P check_public_headers.cmake
# Fails when a file under fenqar/ includes a host header that docs/architecture.md does not list
# as public (the list between the public-headers markers).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/architecture_list.cmake)
architecture_list(public-headers list)
string(REGEX MATCHALL "host/[A-Za-z0-9_/]+\\.h" public "${list}")

file(GLOB_RECURSE sources ${SOURCE_DIR}/fenqar/*.h ${SOURCE_DIR}/fenqar/*.cpp)
set(faults "")
foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]host/")
    foreach(line IN LISTS includes)
        string(REGEX MATCH "host/[^\">]+" header "${line}")
        if(NOT header IN_LIST public)
            file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
            string(APPEND faults "\n  ${name} includes ${header}")
        endif()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "host headers that are not public:${faults}")
endif()
