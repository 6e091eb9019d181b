# omvo_add_translation_template(<program> FOLDERS <folders...>)
#
# Builds translations/<program>.ts: every text marked for translation (tr(), QT_TRANSLATE_NOOP)
# in the C++ files of the given source folders, found by lupdate. A translator of a new language
# starts from this template (German and French ship: omvo_add_translations below). Beside it,
# <program>-marked.qm "translates" every text to itself behind a marker, so that a test can find
# any text on screen that was not marked.
set(OMVO_TRANSLATION_MARK "»" CACHE INTERNAL "Put before each text by the marked catalogue")

# The C++ files of the folders, where lupdate finds the marked texts.
function(omvo_translation_sources variable)
    set(sources "")
    foreach(folder ${ARGN})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
        list(APPEND sources ${found})
    endforeach()
    set(${variable} ${sources} PARENT_SCOPE)
endfunction()

function(omvo_add_translation_template program)
    cmake_parse_arguments(T "" "" "FOLDERS" ${ARGN})
    omvo_translation_sources(sources ${T_FOLDERS})
    set(template ${CMAKE_BINARY_DIR}/translations/${program}.ts)
    set(marked ${CMAKE_BINARY_DIR}/translations/${program}-marked.qm)
    add_custom_command(OUTPUT ${template} ${marked}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${template}
        COMMAND Qt6::lupdate -silent -locations relative ${sources} -ts ${template}
        COMMAND Qt6::lrelease -silent -markuntranslated ${OMVO_TRANSLATION_MARK} ${template}
            -qm ${marked}
        DEPENDS ${sources}
        COMMENT "Collecting the texts of ${program} for translation"
        VERBATIM)
    add_custom_target(${program}_translations ALL DEPENDS ${template} ${marked})
endfunction()

# omvo_add_translations(<target> CATALOGUE <name> FOLDERS <folders...>)
#
# Builds the shipped translations translations/<name>_<language>.ts into the target's resources
# (":/translations/<name>_<language>.qm"), where Translations::install finds them.
# `cmake --build build --target update_translations` brings the .ts files up to date with the
# texts marked in the C++ files of the folders (lupdate).
function(omvo_add_translations target)
    cmake_parse_arguments(T "" "CATALOGUE" "FOLDERS" ${ARGN})
    omvo_translation_sources(sources ${T_FOLDERS})
    file(GLOB ts_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/translations/${T_CATALOGUE}_*.ts)
    qt_add_translations(${target} TS_FILES ${ts_files} SOURCES ${sources}
        RESOURCE_PREFIX /translations LUPDATE_OPTIONS -locations relative)
endfunction()
