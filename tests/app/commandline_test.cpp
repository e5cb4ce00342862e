/*
 * Runs word lists through ParseCommandLine and checks the flags and texts it leaves in
 * CommandLineOptions. Parse supplies the program name and fresh options for each list, so no
 * result carries over to the next. Arguments are compared as text, since their values are not
 * interpreted at this stage.
 */
#include "app/commandline.h"

#include <gtest/gtest.h>

namespace pictone {
namespace {

CommandLineOptions Parse(std::vector<std::string> words) {
    // The program's name takes the first place, as in argv, so the tests list only what follows
    // it.
    words.insert(words.begin(), "pictone");
    CommandLineOptions options;
    ParseCommandLine(words, options);
    return options;
}

TEST(ParseCommandLine, setsOneFlagPerOptionAndKeepsTheLastArgument) {
    const auto o =
        Parse({"-c", "1,2", "-h", "-l", "16", "-o", "out.mus", "-O", "3",  "-p", "120",    "-s",
               "-t", "-T",  "-v", "-V", "-w", "-W", "-x",      "1",  "-x", "2",  "pic.bmp"});
    EXPECT_TRUE(o.HasColourOption && o.HasHelpOption && o.HasNoteLengthOption &&
                o.HasOutputOption && o.HasOffsetOption && o.HasTempoOption && o.HasStdoutOption &&
                o.HasNoTransparentOption && o.HasUseTransparentOption && o.HasVersionOption &&
                o.HasVerboseOption && o.HasNoWizardOption && o.HasWithWizardOption &&
                o.HasNoteTypeOption);
    EXPECT_EQ(o.ColourArg, "1,2");
    EXPECT_EQ(o.NoteLengthArg, "16");
    EXPECT_EQ(o.OutputArg, "out.mus");
    EXPECT_EQ(o.OffsetArg, "3");
    EXPECT_EQ(o.TempoArg, "120");
    // -x is given twice, with 1 and then 2; the later one replaces the earlier.
    EXPECT_EQ(o.NoteTypeArg, "2");
    EXPECT_TRUE(o.HasFileArgument);
    EXPECT_FALSE(o.HasTooManyFiles);
    EXPECT_FALSE(o.HasOptionError);
    EXPECT_EQ(o.FileArg, "pic.bmp");
}

TEST(ParseCommandLine, collectsFileArgumentsAndErrors) {
    const auto none = Parse({});
    EXPECT_FALSE(none.HasFileArgument);
    EXPECT_FALSE(none.HasOptionError);

    // The first file is kept and the second only raises a flag; the option between them is still
    // an option.
    const auto two = Parse({"a.bmp", "-V", "b.bmp"});
    EXPECT_EQ(two.FileArg, "a.bmp");
    EXPECT_TRUE(two.HasTooManyFiles);

    // After "--" a leading dash no longer makes an option, so -x does not set the note type.
    const auto dashed = Parse({"--", "-x.bmp"});
    EXPECT_EQ(dashed.FileArg, "-x.bmp");
    EXPECT_FALSE(dashed.HasNoteTypeOption);

    const auto empty = Parse({""});
    // An empty word counts as a file, so the flag, not an empty FileArg, tells whether one was
    // given.
    EXPECT_TRUE(empty.HasFileArgument);
    EXPECT_EQ(empty.FileArg, "");

    // -p without its argument sets only the error.
    const auto missing = Parse({"-p"});
    EXPECT_TRUE(missing.HasOptionError);
    EXPECT_FALSE(missing.HasTempoOption);

    // The help flag is set before the error; validation reports only the error.
    const auto help = Parse({"-help"});
    EXPECT_TRUE(help.HasHelpOption);
    EXPECT_TRUE(help.HasOptionError);
    // The group is read letter by letter: e is unknown, yet parsing goes on and l takes the
    // remaining p as its argument.
    EXPECT_TRUE(help.HasNoteLengthOption);
    EXPECT_EQ(help.NoteLengthArg, "p");

    const auto equals = Parse({"--tempo=", "--output-file=-x.mus"});
    // An empty value after "=" still sets the flag, unlike a missing one.
    EXPECT_TRUE(equals.HasTempoOption);
    EXPECT_EQ(equals.TempoArg, "");
    EXPECT_EQ(equals.OutputArg, "-x.mus");
}

}  // namespace
}  // namespace pictone
