# cmake -DBUILD_DIR=<build> -DRUNNER=<tests/support/with-services> -P TestBuses.cmake: fails when
# a test of the build does not run under RUNNER, which gives it a session bus of its own that
# starts none of the machine's services, and hides the display of the session that runs CTest.
# Without it a test would reach that session's bus (or libdbus would start one for the display,
# with every service the machine has: a notification daemon, the portals, a locked keyring).
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --show-only=json-v1
    WORKING_DIRECTORY ${BUILD_DIR}
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest cannot list the tests")
endif()
get_filename_component(runner "${RUNNER}" REALPATH)

string(JSON count LENGTH "${listing}" tests)
if(count LESS 2)
    message(FATAL_ERROR "ctest lists ${count} tests")
endif()
set(outside)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
    string(JSON name GET "${listing}" tests ${index} name)
    string(JSON program ERROR_VARIABLE none GET "${listing}" tests ${index} command 0)
    if(none)
        set(program "")
    endif()
    get_filename_component(real "${program}" REALPATH)
    if(NOT real STREQUAL runner)
        list(APPEND outside "${name} (runs ${program})")
    endif()
endforeach()
if(outside)
    list(JOIN outside "\n  " text)
    message(FATAL_ERROR "tests not run under ${RUNNER}:\n  ${text}")
endif()
message(STATUS "${count} tests, each on a bus of its own")
