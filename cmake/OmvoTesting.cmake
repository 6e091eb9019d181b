# omvo_add_test(<name> SOURCES <files...> [LIBS <targets...>] [SERVICES <service...>]
#               [ENVIRONMENT <VAR=value...>] [INCLUDES <dirs...>] [DEFINITIONS <defs...>] [GUI]
#               [POSTGRES])
#
# Builds tests/<...>/<name> for the current variant and registers it with CTest as
# <Variant>.<name>. INCLUDES and DEFINITIONS apply where the sources are compiled, once for
# both variants unless LIBS names a target of the variant. SERVICES names the real services
# the test needs; the test runs under tests/support/with-services, which starts them privately
# and stops them by process id, on a session bus of the test's own that starts none of the
# machine's services (a notification daemon, the portals, a locked keyring):
#   keyring   gnome-keyring-daemon unlocked on that bus
#   pulse     a private PulseAudio server with a pipe source and a null sink; the test is also
#             registered as <Variant>.<name>.pipewire against PipeWire's pulse server instead
#   xvfb      a private X server with a tray host (GUI tests then run on it, not offscreen)
#   postgres  a private PostgreSQL server reachable through a socket in a temporary folder
# Tests without services are registered case by case with gtest_discover_tests, each case on a
# bus of its own too. No test sees the display or the bus of the session that runs CTest
# (tests/TestBuses.cmake checks). GUI tests get a widgets application and run offscreen.
# POSTGRES: the test's kwibbel-server keeps its store in SQLite, and is registered once more as
# <Variant>.<name>.postgresql, the whole program against a private PostgreSQL server
# (tests/support/with-postgres), as a server shared by several instances keeps it.
set(OMVO_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/support)

function(omvo_add_test name)
    cmake_parse_arguments(T "GUI;POSTGRES" "" "SOURCES;LIBS;SERVICES;ENVIRONMENT;INCLUDES;DEFINITIONS"
        ${ARGN})
    set(target ${VARIANT_PREFIX}_${name})
    # The sources are compiled once for both variants, unless the test links a target of the
    # variant's own (its device-service library): then they see that variant's interface. So
    # INCLUDES and DEFINITIONS must not depend on the variant; the variant is asked at run time
    # (platform/Variant.h).
    set(objects omvo_test_${name})
    foreach(lib ${T_LIBS})
        if(lib MATCHES "^${VARIANT_PREFIX}")
            set(objects ${target}_objects)
        endif()
    endforeach()
    if(NOT TARGET ${objects})
        add_library(${objects} OBJECT ${T_SOURCES})
        target_include_directories(${objects} PRIVATE ${T_INCLUDES})
        target_link_libraries(${objects} PUBLIC ${T_LIBS} omvo_test_support GTest::gmock)
        if(T_GUI)
            target_link_libraries(${objects} PUBLIC Qt6::Widgets)
        endif()
        target_compile_definitions(${objects} PRIVATE ${T_DEFINITIONS}
            OMVO_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}"
            OMVO_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
        )
    endif()
    add_executable(${target})
    if(T_GUI)
        target_link_libraries(${target} PRIVATE ${objects} omvo_gui_test_main)
    else()
        target_link_libraries(${target} PRIVATE ${objects} omvo_test_main)
    endif()
    omvo_variant_program(${target})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(OMVO_SANITIZE_THREAD)
        target_sources(${target} PRIVATE ${OMVO_TEST_SUPPORT_DIR}/TsanClone.cpp)
        target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    endif()

    set(environment ${T_ENVIRONMENT})
    if(T_GUI)
        # Under the private X server the windows are real X windows; elsewhere offscreen.
        if("xvfb" IN_LIST T_SERVICES)
            list(APPEND environment QT_QPA_PLATFORM=xcb)
        else()
            list(APPEND environment QT_QPA_PLATFORM=offscreen)
        endif()
    endif()

    # Every test has a limit that CTest enforces: a whole program with its services 300 s, one
    # case 120 s.
    if(T_SERVICES)
        set(flags)
        foreach(service ${T_SERVICES})
            list(APPEND flags --${service})
        endforeach()
        set(names ${VARIANT_PREFIX}.${name})
        add_test(NAME ${VARIANT_PREFIX}.${name}
            COMMAND ${OMVO_TEST_SUPPORT_DIR}/with-services ${flags} -- $<TARGET_FILE:${target}>)
        # What runs against PulseAudio runs against PipeWire's pulse server too: the sound server
        # of current desktops.
        if("pulse" IN_LIST T_SERVICES)
            list(TRANSFORM flags REPLACE "^--pulse$" --pipewire)
            list(APPEND names ${VARIANT_PREFIX}.${name}.pipewire)
            add_test(NAME ${VARIANT_PREFIX}.${name}.pipewire
                COMMAND ${OMVO_TEST_SUPPORT_DIR}/with-services ${flags} -- $<TARGET_FILE:${target}>)
        endif()
        # One property at a time: a list of several variables must stay one value.
        foreach(test ${names})
            set_tests_properties(${test} PROPERTIES TIMEOUT 300)
            if(environment)
                set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
            endif()
        endforeach()
    else()
        # gtest_discover_tests puts a target's emulator before the program: with-services
        # without a service, the bus alone. It passes its properties on as one flat list, in
        # which ENVIRONMENT would keep only its first variable: the cases run under
        # "cmake -E env" with all of them instead, inside the bus.
        set(emulator ${OMVO_TEST_SUPPORT_DIR}/with-services --)
        if(environment)
            list(APPEND emulator ${CMAKE_COMMAND} -E env ${environment})
        endif()
        set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
        gtest_discover_tests(${target}
            TEST_PREFIX ${VARIANT_PREFIX}.
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT 120)
    endif()
    if(T_POSTGRES)
        set(flags --postgres)
        foreach(service ${T_SERVICES})
            list(APPEND flags --${service})
        endforeach()
        add_test(NAME ${VARIANT_PREFIX}.${name}.postgresql
            COMMAND ${OMVO_TEST_SUPPORT_DIR}/with-services ${flags} -- $<TARGET_FILE:${target}>)
        set_tests_properties(${VARIANT_PREFIX}.${name}.postgresql PROPERTIES TIMEOUT 300)
        if(environment)
            set_tests_properties(${VARIANT_PREFIX}.${name}.postgresql PROPERTIES
                ENVIRONMENT "${environment}")
        endif()
    endif()
endfunction()

# A test that runs Qt WebEngine, under AddressSanitizer: the engine's own code (Chromium's,
# when a page goes) deletes an object through a pointer to a smaller type, with no frame of ours
# on either stack. AddressSanitizer's suppressions cannot name this check, so it is off for the
# test alone, and so are the leaks of the engine and the libraries it uses. Mesa's software
# driver, which GL on the private X server loads, is unloaded with the display and takes the
# only pointers to its lasting state along: loaded from the start, it stays until the leak check.
function(omvo_webengine_test_under_sanitizers test)
    if(NOT OMVO_SANITIZE)
        return()
    endif()
    find_file(OMVO_MESA_SOFTWARE_DRIVER swrast_dri.so
        PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri NO_DEFAULT_PATH)
    if(NOT OMVO_MESA_SOFTWARE_DRIVER)
        message(FATAL_ERROR "swrast_dri.so (package libgl1-mesa-dri) not found")
    endif()
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
        ASAN_OPTIONS=string_append::new_delete_type_mismatch=0
        LSAN_OPTIONS=string_append::suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizer-leaks-webengine.supp
        LD_PRELOAD=path_list_append:${OMVO_MESA_SOFTWARE_DRIVER})
endfunction()
