# cmake -DSOURCE_DIR=<tree> -P NestedLoops.cmake
#
# Nothing in the programs waits in an event loop of its own: a wait is a continuation or a
# signal, and the one loop of a program is the one its main() runs. Fails listing every
# QEventLoop, exec( or processEvents in the programs' code outside the files named main.cpp.
# Comments are left out; the server's database calls (pqxx's exec) live outside these folders.
set(roots app platform HIDUtils wizard cli kwibbel)
set(files "")
foreach(root ${roots})
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR}
        ${SOURCE_DIR}/${root}/*.h ${SOURCE_DIR}/${root}/*.cpp ${SOURCE_DIR}/${root}/*.c)
    list(APPEND files ${found})
endforeach()

set(faults "")
set(scanned 0)
foreach(file ${files})
    get_filename_component(name ${file} NAME)
    if(name STREQUAL "main.cpp")
        continue()
    endif()
    math(EXPR scanned "${scanned} + 1")
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "QEventLoop|processEvents|exec[ \t]*\\(")
    foreach(line ${lines})
        # Code only: a comment may name a loop to say there is none.
        string(REGEX REPLACE "//.*$" "" code "${line}")
        string(REGEX REPLACE "^[ \t]*\\*.*$" "" code "${code}")
        if(code MATCHES "QEventLoop|processEvents|(^|[^A-Za-z0-9_])exec[ \t]*\\(")
            string(STRIP "${line}" shown)
            string(APPEND faults "\n  ${file}: ${shown}")
        endif()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "Event loops of their own outside main():${faults}")
endif()
message(STATUS "${scanned} files run no event loop of their own")
