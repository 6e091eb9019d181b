# cmake -DSOURCE_DIR=<tree> -P FolderLayers.cmake
#
# Each source folder is a layer; a file may include the headers of its own folder and of the
# folders listed before its own, never of one listed after it. So no folder includes from a
# folder that includes back. A folder not listed here fails the test until it is given its place.
set(layers
    platform
    platform/audio
    HIDUtils
    kwibbel
    app/server
    sharing-server
    app/library
    app/audio
    app/device
    app/sharing
    app/recording
    cli
    app/widgets
    app/ui
    app/shell
    wizard
)

# The layer of a path relative to SOURCE_DIR: the longest listed folder that contains it.
function(layer_of path result)
    set(found "")
    set(found_length 0)
    foreach(layer ${layers})
        string(LENGTH "${layer}" length)
        if(path MATCHES "^${layer}/" AND length GREATER found_length)
            set(found ${layer})
            set(found_length ${length})
        endif()
    endforeach()
    set(${result} "${found}" PARENT_SCOPE)
endfunction()

set(roots platform HIDUtils kwibbel app sharing-server cli wizard)
set(files "")
foreach(root ${roots})
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${root}/*.h ${SOURCE_DIR}/${root}/*.cpp)
    list(APPEND files ${found})
endforeach()

# Where each header lives, by its file name (the tree's include paths are folder-flat).
foreach(file ${files})
    if(file MATCHES "\\.h$")
        get_filename_component(name ${file} NAME)
        layer_of(${file} layer)
        set(home_${name} ${layer})
    endif()
endforeach()

set(faults "")
foreach(file ${files})
    layer_of(${file} layer)
    if(NOT layer)
        string(APPEND faults "\n  ${file}: its folder has no place in the list of layers")
        continue()
    endif()
    list(FIND layers ${layer} rank)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"[^\"]+\"")
    foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
        get_filename_component(name ${header} NAME)
        if(NOT DEFINED home_${name})
            continue() # generated, or a test's own header
        endif()
        list(FIND layers ${home_${name}} header_rank)
        if(header_rank GREATER rank)
            string(APPEND faults "\n  ${file} (${layer}) includes ${name} (${home_${name}})")
        endif()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "Includes against the order of the layers:${faults}")
endif()
list(LENGTH files count)
message(STATUS "${count} files include only from their own layer and the layers below it")
