# The .xls writer's tests (included from tests/workbook/CMakeLists.txt).
fenqar_add_test(workbook_xls_test SOURCES xls_test.cpp LIBS fenqar_workbook)
target_include_directories(workbook_xls_test PRIVATE ${PROJECT_SOURCE_DIR})
