# The gettext catalogue reader.
add_executable(catalogue_tests pofile_test.cpp)
target_link_libraries(catalogue_tests PRIVATE pictone_platform pictone_test_support
    GTest::gtest_main pictone_warnings)
gtest_discover_tests(catalogue_tests DISCOVERY_TIMEOUT 60)
