/*
 * Checks how Messages words and filters what it passes to an output, here one that records, and
 * how ConsoleOutput spreads the kinds over the two standard streams.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include "recording_output.h"

namespace pictone {
namespace {

TEST(Messages, prefixErrorsAndWarningsAndShowWarningsOnlyWhenVerbose) {
    test::RecordingOutput output;
    RunSettings settings;
    Messages messages(output, settings);

    messages.ReportError("File not found.");
    messages.ReportWarning("hidden");
    messages.ReportInfo("line 1\r\nline 2");
    messages.ReportError("");
    // Changed after messages was built: the next warning appears only if Verbose is read at each
    // call, not copied in the constructor.
    settings.Verbose = true;
    messages.ReportWarning("shown");

    using K = MessageKind;
    const std::vector<std::pair<K, std::string>> expected = {
        {K::Error, "Error: File not found."},
        {K::Information, "line 1\r\nline 2"},
        {K::Error, "Error: "},
        {K::Warning, "Warning: shown"},
    };
    EXPECT_EQ(output.shown, expected);
}

TEST(ConsoleOutput, writesErrorsToStandardErrorAndInformationWithPlainLineEnds) {
    ConsoleOutput console;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    console.Show(MessageKind::Information, "a\r\nb");
    console.Show(MessageKind::Error, "Error: x");
    console.Show(MessageKind::Warning, "Warning: y");
    // The CR is dropped and a line end added after the text.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\nb\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: x\nWarning: y\n");
}

}  // namespace
}  // namespace pictone
