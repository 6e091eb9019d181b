# fail(text...): for the cmake -P tests that work in a folder ROOT of their own: removes it and
# ends the script with the text as its error.
function(fail)
    string(JOIN "" text ${ARGN})
    file(REMOVE_RECURSE ${ROOT})
    message(FATAL_ERROR "${text}")
endfunction()
