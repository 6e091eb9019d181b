# Debian packages through CPack (scripts/package): one for each variant's programs, one for
# what both share, and kwibbel-server on its own. The install components group into them.
set(OMVO_PACKAGE_CONTACT "The Omvo developers <developers@omvo.example.org>")

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${OMVO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_VENDOR "The Omvo developers")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries of the other packages of this tree (omvo-common's log library), as built; the
# dependency on their package is declared below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# The shared libraries (the log library, each variant's device service) come with a shlibs
# file and the trigger that runs ldconfig.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/library/triggers "activate-noawait ldconfig\n")
foreach(GROUP OMVO ZANT COMMON)
    set(CPACK_DEBIAN_${GROUP}_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/library/triggers)
endforeach()
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${OMVO_HOMEPAGE})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
if(OMVO_PACKAGE_DIR)
    set(CPACK_PACKAGE_DIRECTORY ${OMVO_PACKAGE_DIR})
endif()

# package name, group, the component that carries its copyright and changelog, summary,
# description.
set(omvo_packages
    "omvo-companion|omvo|Omvo|Voice messages from the buttons of the Omvo USB microphone|OmvoMonitor turns a press of the microphone's buttons into a finished\nvoice message: saved, attached to an e-mail, or uploaded while it is\nrecorded, its link ready when the button is released. With the setup\nwizard OmvoTestWizard and the command-line companion omvoctl."
    "zant-companion|zant|Zant|Voice messages from the buttons of the Zant e-mail headset|ZantMonitor turns a press of the headset's buttons into a finished\nvoice message: saved, attached to an e-mail, or uploaded while it is\nrecorded, its link ready when the button is released. With the setup\nwizard ZantTestWizard and the command-line companion zantctl."
    "omvo-common|common|omvo_log|Shared parts of the Omvo and Zant companions|The log library and the web preview plugin that the Omvo and Zant\nprograms share."
    "kwibbel-server|server|kwibbel_server|Sharing server for voice messages|kwibbel-server keeps the voice messages that the Omvo and Zant programs\nupload and serves their links: pages that play on phones and desktops,\nwith preview cards, and account pages. It runs as a hardened systemd\nservice."
)
set(CPACK_COMPONENT_OMVO_GROUP omvo)
set(CPACK_COMPONENT_OMVOHIDUTILS_GROUP omvo)
set(CPACK_COMPONENT_OMVOCTL_GROUP omvo)
set(CPACK_COMPONENT_ZANT_GROUP zant)
set(CPACK_COMPONENT_ZANTHIDUTILS_GROUP zant)
set(CPACK_COMPONENT_ZANTCTL_GROUP zant)
set(CPACK_COMPONENT_OMVO_LOG_GROUP common)
set(CPACK_COMPONENT_KWIBBEL_SERVER_GROUP server)

foreach(entry ${omvo_packages})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 package)
    list(GET fields 1 group)
    list(GET fields 2 component)
    list(GET fields 3 summary)
    list(GET fields 4 description)
    string(TOUPPER ${group} GROUP)
    set(CPACK_DEBIAN_${GROUP}_PACKAGE_NAME ${package})
    set(CPACK_DEBIAN_${GROUP}_DESCRIPTION "${summary}\n${description}")
    # Debian wants its copyright and changelog beside every package's files.
    set(PACKAGE ${package})
    set(VERSION ${PROJECT_VERSION})
    set(CONTACT ${OMVO_PACKAGE_CONTACT})
    set(doc ${CMAKE_BINARY_DIR}/packaging/${package})
    configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${doc}/changelog @ONLY)
    execute_process(COMMAND gzip -9nkf ${doc}/changelog)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# What shared-library dependencies do not show.
set(CPACK_DEBIAN_OMVO_PACKAGE_DEPENDS "omvo-common (= ${PROJECT_VERSION}), libqt6svg6, xdg-utils")
set(CPACK_DEBIAN_ZANT_PACKAGE_DEPENDS "omvo-common (= ${PROJECT_VERSION}), libqt6svg6, xdg-utils")
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION web)
set(CPACK_DEBIAN_COMMON_PACKAGE_SECTION libs)
# The server's config file is the administrator's once installed.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/kwibbel-server/conffiles
    "${CMAKE_INSTALL_FULL_SYSCONFDIR}/kwibbel-server.conf\n")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/kwibbel-server/conffiles)

set(CPACK_COMPONENTS_ALL Omvo OmvoHIDUtils omvoctl Zant ZantHIDUtils zantctl omvo_log
    kwibbel_server)
include(CPack)
