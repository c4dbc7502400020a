# Helpers shared by the folders' CMakeLists.

# fenqar_add_test(NAME SOURCES... [LIBS libs...]): one GoogleTest executable, registered with ctest.
# Tests run from the build's bin folder, where fenqar.so and the program live; they find the
# repository through FENQAR_SOURCE_DIR and the test readers through FENQAR_PYTHON.
function(fenqar_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS}
                           ${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} fenqar_testsupport GTest::gtest GTest::gmock
                                          GTest::gtest_main)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." WORKING_DIRECTORY ${FENQAR_BIN_DIR}
                         DISCOVERY_TIMEOUT 60
                         PROPERTIES FIXTURES_REQUIRED written ENVIRONMENT
                         "FENQAR_SOURCE_DIR=${PROJECT_SOURCE_DIR};FENQAR_BIN_DIR=${FENQAR_BIN_DIR}")
endfunction()

# fenqar_add_fuzzer(NAME SOURCES... LIBS libs...): a libFuzzer target, smoke-run by ctest in the
# fuzz build with the seeds of tests/fuzz/corpus/NAME.
function(fenqar_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES} ${F_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    if(NOT TARGET fuzzers)
        add_custom_target(fuzzers)
    endif()
    add_dependencies(fuzzers ${name})
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/work/${name})
    add_test(NAME ${name}_smoke
             COMMAND ${name} -max_total_time=20 -timeout=5 -rss_limit_mb=2048
                     ${CMAKE_CURRENT_BINARY_DIR}/work/${name} ${corpus})
endfunction()
