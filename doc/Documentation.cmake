# The manual pages and the shell completion. omvo_add_documentation() makes those of the
# current variant's programs; kwibbel-server's page is made once.
set(OMVO_DOC_DIR ${CMAKE_CURRENT_LIST_DIR})
set(OMVO_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    CACHE STRING "Where the bash completions are installed")

# Installs a page compressed, as manual pages are (gzip without a time stamp, for packages
# that build the same twice).
function(omvo_install_manual_page page component)
    execute_process(COMMAND gzip -9nkf ${page} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot compress ${page}")
    endif()
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

function(omvo_add_documentation)
    set(CTL ${VARIANT_CLI})
    set(MONITOR ${VARIANT_PREFIX}Monitor)
    set(WIZARD ${VARIANT_PREFIX}TestWizard)
    set(PRODUCT ${VARIANT_PREFIX})
    set(VERSION ${PROJECT_VERSION})
    set(folder ${OMVO_SHARE_DIR}/man/man1)
    foreach(page ctl monitor wizard)
        string(TOUPPER ${page} name)
        set(name ${${name}})
        configure_file(${OMVO_DOC_DIR}/man/${page}.1.in ${folder}/${name}.1 @ONLY)
        omvo_install_manual_page(${folder}/${name}.1 ${VARIANT_PREFIX})
    endforeach()
    set(completion ${OMVO_SHARE_DIR}/bash-completion/completions/${CTL})
    configure_file(${OMVO_DOC_DIR}/completion/ctl.bash.in ${completion} @ONLY)
    install(FILES ${completion} DESTINATION ${OMVO_BASH_COMPLETION_DIR}
        COMPONENT ${VARIANT_PREFIX})
endfunction()

set(CTL omvoctl)
set(VERSION ${PROJECT_VERSION})
configure_file(${OMVO_DOC_DIR}/man/kwibbel-server.1.in
    ${OMVO_SHARE_DIR}/man/man1/kwibbel-server.1 @ONLY)
omvo_install_manual_page(${OMVO_SHARE_DIR}/man/man1/kwibbel-server.1 kwibbel_server)
