# The product variants. What differs between them (cmake/variants/<Variant>.cmake) reaches the
# code through one small unit per variant, <Variant>Variant, that defines the constants of
# platform/Variant.h; the device-service library <Variant>HIDUtils is built per variant too.
# Everything else is built once: the shared libraries compile against the device service's
# headers (omvo_hidutils_headers), and each program links the two targets of its variant with
# omvo_variant_program().

# The host the main application asks for the update file ("/drivers/osu.ini") once a day:
# "name" or "name:port" for http, or an address beginning with "https://". Empty: no check.
set(OMVO_UPDATE_HOST "" CACHE STRING "Host that serves the update file /drivers/osu.ini")
if(NOT OMVO_UPDATE_HOST MATCHES "^((https?://)?[A-Za-z0-9.-]+(:[0-9]+)?)?$")
    message(FATAL_ERROR "OMVO_UPDATE_HOST (${OMVO_UPDATE_HOST}) must be a host name, "
        "\"name:port\", or begin with http:// or https://")
endif()

# The constants' declarations, for any code that reads them.
add_library(omvo_variant_header INTERFACE)
target_include_directories(omvo_variant_header INTERFACE ${CMAKE_SOURCE_DIR}/platform)

# The unit of the variant set by the last include(cmake/variants/<Variant>.cmake).
function(omvo_add_variant_unit)
    set(source ${CMAKE_BINARY_DIR}/${VARIANT_PREFIX}/Variant.cpp)
    configure_file(${CMAKE_SOURCE_DIR}/platform/Variant.cpp.in ${source} @ONLY)
    add_library(${VARIANT_PREFIX}Variant OBJECT ${source})
    target_link_libraries(${VARIANT_PREFIX}Variant PUBLIC omvo_variant_header)
    # Also linked into the device-service library, which must not export it.
    set_target_properties(${VARIANT_PREFIX}Variant PROPERTIES CXX_VISIBILITY_PRESET hidden)
endfunction()

# Makes `target` a program of the current variant: its unit, and its device-service library
# wherever the shared code needs it.
function(omvo_variant_program target)
    set_target_properties(${target} PROPERTIES OMVO_VARIANT ${VARIANT_PREFIX})
    target_link_libraries(${target} PRIVATE ${VARIANT_PREFIX}Variant omvo_hidutils_headers)
endfunction()
