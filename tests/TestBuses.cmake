# cmake -DBUILD_DIR=<build> -DRUNNER=<tests/support/with-services> -P TestBuses.cmake: fails when
# a test of the build does not run under RUNNER, which gives it a session bus of its own that
# starts none of the machine's services, and hides the display of the session that runs CTest.
# Without it a test would reach that session's bus (or libdbus would start one for the display,
# with every service the machine has: a notification daemon, the portals, a locked keyring).
include(${CMAKE_CURRENT_LIST_DIR}/TestListing.cmake)
get_filename_component(runner "${RUNNER}" REALPATH)

set(outside)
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
