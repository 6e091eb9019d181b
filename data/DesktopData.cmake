# What the desktop reads about the programs: their icons as files of the hicolor theme (the
# applications' own and the tray's symbolic ones, which panels draw in their own colours) and
# their AppStream metainfo for software centres.
set(OMVO_DATA_DIR ${CMAKE_CURRENT_LIST_DIR})
set(OMVO_HOMEPAGE "https://omvo.example.org" CACHE STRING "The project's web site")

# Puts icons/FILE into the build's theme folder (where the tests find it) and installs it as
# NAME.svg in the scalable folder of CONTEXT ("apps", "status").
function(omvo_add_icon file context name)
    set(copy ${OMVO_SHARE_DIR}/icons/hicolor/scalable/${context}/${name}.svg)
    configure_file(${OMVO_DATA_DIR}/icons/${file} ${copy} COPYONLY)
    install(FILES ${copy} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/${context}
        COMPONENT ${VARIANT_PREFIX})
endfunction()

# The metainfo of PROGRAM (monitor or wizard, by KIND) of the current variant, named after its
# component id "org.<variant>.<PROGRAM>"; it names the device's USB ids, so that software
# centres offer the program when the device is plugged in.
function(omvo_add_metainfo kind program)
    string(TOLOWER ${VARIANT_PREFIX} variant_id)
    string(TOLOWER ${program} DESKTOP_ID)
    set(COMPONENT_ID org.${variant_id}.${program})
    set(PROGRAM ${program})
    set(VARIANT ${VARIANT_PREFIX})
    set(DEVICE ${VARIANT_DEVICE_LABEL})
    set(USB_ID ${VARIANT_USB_ID})
    set(VERSION ${PROJECT_VERSION})
    set(HOMEPAGE ${OMVO_HOMEPAGE})
    set(file ${OMVO_SHARE_DIR}/metainfo/${COMPONENT_ID}.metainfo.xml)
    configure_file(${OMVO_DATA_DIR}/metainfo/${kind}.metainfo.xml.in ${file} @ONLY)
    install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT ${VARIANT_PREFIX})
endfunction()

# The desktop entry of PROGRAM of the current variant (TEMPLATE, configured with the caller's
# variables), its application icon and its metainfo (KIND: monitor or wizard), in the build's
# share folder and installed.
function(omvo_add_desktop_program program kind template)
    string(TOLOWER ${program} id)
    set(entry ${OMVO_SHARE_DIR}/applications/${id}.desktop)
    configure_file(${template} ${entry} @ONLY)
    install(FILES ${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT ${VARIANT_PREFIX})
    omvo_add_icon(application.svg apps ${id})
    omvo_add_metainfo(${kind} ${program})
endfunction()
