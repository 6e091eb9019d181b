# The compile settings of the project's own code, as targets rather than directory options:
#   omvo_compile_settings  every target of the tree (top CMakeLists.txt links it to all)
#   omvo_qt_strict         the application code, each of its targets links it PRIVATE: no
#                          implicit conversions between 8-bit text and QString, so that every
#                          text says which encoding it is in
# OMVO_WERROR (set in CI) makes any warning fail the build.
option(OMVO_WERROR "Treat compiler warnings as errors" OFF)

add_library(omvo_compile_settings INTERFACE)
target_compile_options(omvo_compile_settings INTERFACE
    -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual
    # A local that hides another local: a classic source of using the wrong one. Members and
    # parameters of the same name are the Qt habit and stay allowed.
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    $<$<BOOL:${OMVO_WERROR}>:-Werror>
)

add_library(omvo_qt_strict INTERFACE)
target_compile_definitions(omvo_qt_strict INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
)

# The log category (platform/Log.h) under which a target's code logs: "omvo.<subsystem>".
function(omvo_log_category category)
    foreach(target ${ARGN})
        target_compile_definitions(${target} PRIVATE OMVO_LOG_CATEGORY="${category}")
    endforeach()
endfunction()
