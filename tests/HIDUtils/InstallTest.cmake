# cmake -DBUILD_DIR=<build> -DROOT=<folder> -DCOMPONENTS=<a,b> -DCLI=<program> -DLABEL=<name>
#       -DLIBDIR=<libdir> -DDATADIR=<datadir> -DLIBRARY=<library> -DCATALOGUE=<file>
#       -P InstallTest.cmake
#
# Installs the device service and the command-line companion of one variant as a package build
# does (DESTDIR=<folder>, prefix /usr), runs the installed companion and checks that it lists
# the shipped catalogue, read beside the installed library, and loads the installed network
# and codecs plugins.
include(${CMAKE_CURRENT_LIST_DIR}/FailAndClean.cmake)

file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${ROOT})
file(REAL_PATH ${ROOT} ROOT)
set(ENV{DESTDIR} ${ROOT})
# Only what the installed files say about each other may find the library.
unset(ENV{LD_LIBRARY_PATH})

string(REPLACE "," ";" components ${COMPONENTS})
foreach(component IN LISTS components)
    execute_process(
        COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr --component ${component}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        fail("installing ${component} failed:\n${output}")
    endif()
endforeach()
set(library ${ROOT}/usr/${LIBDIR}/lib${LIBRARY}.so.1)
set(catalogue ${ROOT}/usr/${DATADIR}/${LIBRARY}/${CATALOGUE})
foreach(file ${library} ${catalogue} ${ROOT}/usr/bin/${CLI})
    if(NOT EXISTS ${file})
        fail("not installed: ${file}")
    endif()
endforeach()

execute_process(COMMAND ${ROOT}/usr/bin/${CLI} catalogue
    RESULT_VARIABLE status OUTPUT_VARIABLE installed ERROR_VARIABLE error)
if(NOT status EQUAL 0)
    fail("the installed ${CLI} catalogue: status ${status}: ${error}")
endif()
execute_process(COMMAND ${BUILD_DIR}/bin/${CLI} catalogue OUTPUT_VARIABLE built)
if(NOT installed STREQUAL built OR NOT installed MATCHES "\n${LABEL}\t")
    fail("the installed ${CLI} lists\n${installed}\nthe build tree's\n${built}")
endif()

# It was the installed library that looked, in the installed data folder: without the file
# there, the companion names that path.
file(REMOVE ${catalogue})
execute_process(COMMAND ${ROOT}/usr/bin/${CLI} catalogue
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
string(FIND "${error}" "${catalogue}" at)
if(status EQUAL 0 OR at EQUAL -1)
    fail("without ${catalogue}, ${CLI} catalogue gave status ${status}: ${output}${error}")
endif()

# The installed companion's transfers go through the installed network plugin: a request to a
# closed loopback port fails in the network, and without the plugin the client cannot start.
set(plugin ${ROOT}/usr/${LIBDIR}/omvo/omvo_network.so)
foreach(present YES NO)
    execute_process(COMMAND ${ROOT}/usr/bin/${CLI} http get http://127.0.0.1:9/
        OUTPUT_VARIABLE output ERROR_VARIABLE error)
    string(FIND "${output}${error}" "initialisation failed" unloaded)
    if(present AND NOT unloaded EQUAL -1)
        fail("the installed ${CLI} found no network plugin: ${output}${error}")
    elseif(NOT present AND unloaded EQUAL -1)
        fail("without ${plugin}, ${CLI} http get gave: ${output}${error}")
    endif()
    file(REMOVE ${plugin})
endforeach()

# Its encoders are the installed codecs plugin's: a missing input fails in the plugin, and
# without the plugin the codecs cannot be loaded.
set(plugin ${ROOT}/usr/${LIBDIR}/omvo/omvo_codecs.so)
foreach(present YES NO)
    execute_process(COMMAND ${ROOT}/usr/bin/${CLI} encode wav ${ROOT}/missing.aiff ${ROOT}/out.wav
        OUTPUT_VARIABLE output ERROR_VARIABLE error)
    string(FIND "${output}${error}" "loading the codecs" unloaded)
    string(FIND "${output}${error}" "missing.aiff: System error" opened)
    if(present AND (NOT unloaded EQUAL -1 OR opened EQUAL -1))
        fail("the installed ${CLI} found no codecs plugin: ${output}${error}")
    elseif(NOT present AND unloaded EQUAL -1)
        fail("without ${plugin}, ${CLI} encode gave: ${output}${error}")
    endif()
    file(REMOVE ${plugin})
endforeach()
file(REMOVE_RECURSE ${ROOT})
