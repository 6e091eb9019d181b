# Included by the checks over every test of a build (TestLimits.cmake, TestBuses.cmake): reads
# ctest's listing of the tests in BUILD_DIR into `listing`, their number into `count` and the
# index of the last into `last`.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --show-only=json-v1
    WORKING_DIRECTORY ${BUILD_DIR}
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest cannot list the tests")
endif()

string(JSON count LENGTH "${listing}" tests)
if(count LESS 2)
    message(FATAL_ERROR "ctest lists ${count} tests")
endif()
math(EXPR last "${count} - 1")
