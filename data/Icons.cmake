# The icons of the programs, as files of the hicolor theme: the applications' own and the tray's
# symbolic ones, which panels draw in their own colours.
set(OMVO_ICON_DIR ${CMAKE_CURRENT_LIST_DIR}/icons)

# Puts icons/FILE into the build's theme folder (where the tests find it) and installs it as
# NAME.svg in the scalable folder of CONTEXT ("apps", "status").
function(omvo_add_icon file context name)
    set(copy ${OMVO_SHARE_DIR}/icons/hicolor/scalable/${context}/${name}.svg)
    configure_file(${OMVO_ICON_DIR}/${file} ${copy} COPYONLY)
    install(FILES ${copy} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/${context})
endfunction()
