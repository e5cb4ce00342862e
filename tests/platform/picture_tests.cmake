# Tests of the picture: the BMP decoder on the BMP Suite corpus and on files built by the tests,
# PNG loading, and loading from paths that are not pictures.
add_executable(picture_tests
    bmpsuite_test.cpp
    bmpdecoder_test.cpp
    picture_test.cpp
    picture_helpers.h
)
target_link_libraries(picture_tests PRIVATE pictone_platform pictone_test_support Qt6::Gui
    GTest::gtest_main pictone_warnings)
gtest_discover_tests(picture_tests DISCOVERY_TIMEOUT 60)

# Replaces the global operator new to record allocation sizes, so it is a program of its own.
add_executable(picture_alloc_tests picture_alloc_test.cpp picture_helpers.h)
target_link_libraries(picture_alloc_tests PRIVATE pictone_platform pictone_test_support
    GTest::gtest_main pictone_warnings)
gtest_discover_tests(picture_alloc_tests DISCOVERY_TIMEOUT 60)
