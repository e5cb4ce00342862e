# Whole-program runs in a translated language: the shipped catalogues and where they are found.
add_executable(cli_translation_tests cli_translation_test.cpp)
target_link_libraries(cli_translation_tests PRIVATE pictone_test_support GTest::gtest_main
    pictone_warnings)
add_dependencies(cli_translation_tests pictone pictone_catalogues)
gtest_discover_tests(cli_translation_tests DISCOVERY_TIMEOUT 60)
