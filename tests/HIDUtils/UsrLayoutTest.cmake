# cmake -DSOURCE_DIR=<tree> -DROOT=<folder> -DGENERATOR=<generator> -DARCH=<multiarch tuple>
#       -P UsrLayoutTest.cmake
#
# Configures the tree with prefix /usr, as a Debian package build does (only configures: the
# install folders and the path the device service is compiled with are settled then), and
# checks that the library goes to the multiarch folder and that the path it is compiled with
# leads from there to its installed catalogue, and in the build tree to the catalogue's copy.
include(${CMAKE_CURRENT_LIST_DIR}/FailAndClean.cmake)

file(REMOVE_RECURSE ${ROOT})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${ROOT} -G ${GENERATOR}
        -DCMAKE_INSTALL_PREFIX=/usr -DOMVO_BUILD_TESTS=OFF -DOMVO_BUILD_BENCHMARKS=OFF
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    fail("configuring with prefix /usr failed:\n${output}")
endif()

load_cache(${ROOT} READ_WITH_PREFIX cache_ CMAKE_INSTALL_LIBDIR)
set(libdir ${cache_CMAKE_INSTALL_LIBDIR})
if(EXISTS /etc/debian_version AND ARCH AND NOT libdir STREQUAL "lib/${ARCH}")
    fail("with prefix /usr the libraries go to ${libdir}, not lib/${ARCH}")
endif()

foreach(variant Omvo Zant)
    set(library ${variant}HIDUtils)
    set(header ${ROOT}/${variant}/HIDUtils/generated/CatalogueLocation.h)
    file(STRINGS ${header} define REGEX "#define OMVO_HIDUTILS_RESOURCES ")
    if(NOT define MATCHES "\"([^\"]*)\"")
        fail("no catalogue path in ${header}")
    endif()
    set(resources ${CMAKE_MATCH_1})

    set(installed /usr/${libdir})
    cmake_path(APPEND installed ${resources})
    cmake_path(NORMAL_PATH installed)
    if(NOT installed STREQUAL "/usr/share/${library}")
        fail("${library} in /usr/${libdir} looks for its catalogue in ${installed}")
    endif()
    set(copy ${ROOT})
    cmake_path(APPEND copy ${libdir} ${resources} ${variant}Devices.plist)
    cmake_path(NORMAL_PATH copy)
    if(NOT EXISTS ${copy})
        fail("the build tree has no catalogue where its ${library} looks: ${copy}")
    endif()
endforeach()
file(REMOVE_RECURSE ${ROOT})
