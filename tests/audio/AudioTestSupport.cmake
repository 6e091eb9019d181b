# omvo_audio_test_support: known signals, independent readers (libsndfile, LAME's
# decoder) and the private sound server's test input, for the audio and take tests and the
# benchmarks. Included by tests/audio, and by bench when the tests are not built.
pkg_check_modules(LAME REQUIRED IMPORTED_TARGET lame)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
add_library(omvo_audio_test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AudioTestFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PulseTestInput.cpp
)
target_include_directories(omvo_audio_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The tests read what the engine wrote with the same two libraries.
target_link_libraries(omvo_audio_test_support
    PUBLIC Qt6::Core PkgConfig::SNDFILE PkgConfig::LAME
    PRIVATE omvo_audio
)
