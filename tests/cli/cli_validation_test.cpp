// How the program checks its options and the bitmap before converting, seen from outside.
#include <filesystem>

#include "cli_fixture.h"

namespace pictone {
namespace {

// The tests share one pattern: run the program, then compare exit status, standard error and the
// files left in dir. Status 1 means that nothing was converted; a message with status 0 is a
// notice, and the run went on.
class Validation : public test::CliTest {};

// The values 0 and 1000 lie just outside the two ends of the range and 1 and 999 exactly on them.
// That the message quotes -5 shows it was read as the value of -p and not as another option.
TEST_F(Validation, tempoMustBeAnIntegerFrom1To999) {
    WriteExample();
    for (const std::string bad : {"0", "1000", "abc", "-5"}) {
        const auto result = Run({"-p", bad, "pic.bmp"});
        EXPECT_EQ(result.status, 1) << bad;
        EXPECT_EQ(result.err, "Error: Invalid tempo value: \"" + bad + "\"\n");
        // This holds only while the bad values run before the good ones, since a good run writes
        // pic.mus.
        EXPECT_FALSE(std::filesystem::exists(dir.File("pic.mus")));
    }
    // Nothing after the equals sign is still a value, the empty text, and it is refused instead of
    // being taken as a default.
    const auto empty = Run({"--tempo=", "pic.bmp"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "Error: Invalid tempo value: \"\"\n");

    // A leading $ marks a hexadecimal number, so $10 is tempo 16. It has to stay last: each run
    // overwrites pic.mus, and the check after the loop looks for the 16 in the file of the last
    // run.
    for (const std::string good : {"1", "999", "$10"}) {
        const auto result = Run({"-p", good, "pic.bmp"});
        EXPECT_EQ(result.status, 0) << good;
        EXPECT_EQ(result.err, "");
    }
    EXPECT_NE(test::ReadFile(dir.File("pic.mus")).find("\\=%%16\r\n"), std::string::npos);
}

// The value is matched as text, not as a number: "01" and " 1" would both count as 1 if they were
// converted, yet they are refused.
TEST_F(Validation, noteTypeMustBeExactly0Or1Or2) {
    WriteExample();
    for (const std::string bad : {"3", "01", " 1", "x1", ""}) {
        const auto result = Run({"-x", bad, "pic.bmp"});
        EXPECT_EQ(result.status, 1) << bad;
        EXPECT_EQ(result.err, "Error: Invalid note type: \"" + bad + "\".\n");
    }
    const auto result = Run({"-x", "0", "pic.bmp"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(test::ReadFile(dir.File("pic.mus")).find("*FING\"v0?0p0q0x0\""), std::string::npos);
}

// The columns and passes of MIDI, audio and MusicXML files: a range that lies in the picture (the
// worked example's columns are 0 to 3) and a repeat count from 1 to 500.
TEST_F(Validation, columnRangeMustLieInThePictureAndRepeatsBeFrom1To500) {
    WriteExample();
    // An empty error means that the run must succeed. A range is first-last or first+count, so 3+1
    // is column 3 alone and fits, while 1+4 ends at 1 + 4 - 1 = 4, one past the last column.
    // Well-formed ranges outside the picture get a message that names its columns; reversed, empty
    // or malformed ones are refused as invalid values.
    const struct {
        std::vector<std::string> options;
        std::string error;
    } cases[] = {
        {{"-C", "0-3"}, ""},
        {{"--cols=3+1", "--reprise=500"}, ""},
        {{"-r", "1"}, ""},
        {{"-C", "2-4"},
         "Error: The columns 2-4 are not all in the picture: its columns are 0 to 3.\n"},
        {{"-C", "1+4"},
         "Error: The columns 1+4 are not all in the picture: its columns are 0 to 3.\n"},
        {{"-C", "3-1"}, "Error: Invalid value of option --cols: \"3-1\".\n"},
        {{"-C", "2+0"}, "Error: Invalid value of option --cols: \"2+0\".\n"},
        {{"-C", "2"}, "Error: Invalid value of option --cols: \"2\".\n"},
        {{"-C", "-1-2"}, "Error: Invalid value of option --cols: \"-1-2\".\n"},
        {{"-C", " 1-2"}, "Error: Invalid value of option --cols: \" 1-2\".\n"},
        {{"-C", "99999999-1"}, "Error: Invalid value of option --cols: \"99999999-1\".\n"},
        {{"-r", "0"}, "Error: Invalid repeat count \"0\": give a whole number from 1 to 500.\n"},
        {{"-r", "501"},
         "Error: Invalid repeat count \"501\": give a whole number from 1 to 500.\n"},
        {{"-r", "x2"}, "Error: Invalid repeat count \"x2\": give a whole number from 1 to 500.\n"},
        {{"-r", "-3"}, "Error: Invalid repeat count \"-3\": give a whole number from 1 to 500.\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-o", "pic.mid", "pic.bmp"});
        // Without this, the file of an earlier good case would still be there and a refused case
        // would seem to have written one.
        std::filesystem::remove(dir.File("pic.mid"));
        const auto result = Run(args);
        // The second option labels a failure, so each row needs at least two entries.
        EXPECT_EQ(result.err, c.error) << c.options[1];
        EXPECT_EQ(result.status, c.error.empty() ? 0 : 1) << c.options[1];
        EXPECT_EQ(std::filesystem::exists(dir.File("pic.mid")), c.error.empty()) << c.options[1];
    }
}

// The score is the whole picture whatever -C and -r say; a run that writes it with them says so
// when warnings are asked for (or standard error is a terminal).
TEST_F(Validation, rangeOptionsWithTheScoreTellThatItIsTheWholePicture) {
    WriteExample();
    const std::string notice =
        "Warning: The Muse data file is always the whole picture: -C and -r choose the columns of "
        "MIDI, audio and MusicXML files only.\n";
    // The err field serves only as a flag: not empty means that the notice must appear. The rows
    // cover the default output, a named score, a run without -V, a MIDI file, and -V without any
    // range option.
    const struct {
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {{"-V", "-C", "1-2"}, notice},
        {{"-V", "-r", "2", "-o", "x.mus"}, notice},
        {{"-C", "1-2"}, ""},
        {{"-V", "-C", "1-2", "-o", "x.mid"}, ""},
        {{"-V"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back("pic.bmp");
        const auto result = Run(args);
        EXPECT_EQ(result.status, 0) << args.size();
        // The notice is searched for instead of comparing all of standard error, because pic.mus
        // is left over from earlier rows and -V then also warns that it is overwritten.
        EXPECT_EQ(result.err.find(notice) != std::string::npos, !c.err.empty()) << result.err;
    }
}

// A number outside the range is only reported, and the conversion goes on with offset 0; text that
// is no number ends the run with status 1.
TEST_F(Validation, offsetOutOfRangeIsReportedAndTreatedAsZero) {
    WriteExample();
    const auto result = Run({"-O", "-3", "pic.bmp"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "Error: Offset value is out of range. Treat as zero.\n");
    EXPECT_NE(test::ReadFile(dir.File("pic.mus")).find("#A0 o9g32g[o9fg],"), std::string::npos);

    const auto bad = Run({"-O", "three", "pic.bmp"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Error: Invalid offset argument: \"three\".\n");
}

// With no picture there are no rows to shift, so even 5 is out of range. The status 1 comes from
// the wizard lacking a display, since a bad offset alone leaves the status at 0.
TEST_F(Validation, withoutAFileTheOffsetRangeIsEmptyAndTheWizardStillOpens) {
    const auto result = Run({"-O", "5"});
    EXPECT_EQ(result.status, 1);
    // Searching backwards from position 0 can match only at the very start, so this tests a prefix
    // and leaves the rest of the display message open.
    EXPECT_EQ(result.err.rfind("Error: Offset value is out of range. Treat as zero.\n"
                               "Error: The wizard window needs a display.",
                               0),
              0u)
        << result.err;
}

TEST_F(Validation, colourOptionNeedsABitmapAndAColourOfIt) {
    const auto noFile = Run({"-c", "3,4"});
    EXPECT_EQ(noFile.status, 1);
    EXPECT_EQ(noFile.err, "Error: Commandline option -c needs bitmapfile.\n");

    WriteExample();
    // The value is a well-formed RRGGBB colour, but the picture has no pixel of it, and that alone
    // makes it invalid.
    const auto missing = Run({"-c", "123456", "pic.bmp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Error: Invalid color specification: \"123456\".\n");

    // Red is transparent: only the black track is left.
    const auto red = Run({"-T", "-c", "FF0000", "pic.bmp"});
    EXPECT_EQ(red.status, 0);
    EXPECT_EQ(red.err, "");
    // The quote closing right after the black entry shows that no second track follows.
    const std::string score = test::ReadFile(dir.File("pic.mus"));
    EXPECT_NE(score.find("*COLR\"A(000000)\"\r\n"), std::string::npos) << score;
}

TEST_F(Validation, aBitmapThatDoesNotLoadEndsABatchRun) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"text.bmp", "This is not a picture.\n"},
        {"corrupt.bmp", "BM\x10\x00\x00\x00garbage that is not a header at all"},
        {"truncated.bmp",
         test::MakeBmp24(20, 20, std::vector<Colour>(400, test::kRed)).substr(0, 200)},
    };
    // The different kinds of damage share one message. The truncated picture would need 20 rows of
    // 60 bytes, 1200 bytes of pixels, but only 200 bytes of the file are kept.
    for (const auto& [name, bytes] : files) {
        dir.Write(name, bytes);
        const auto result = Run({name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.err, "Error: Wrong image format.\n") << name;
    }
    const auto missing = Run({"missing.bmp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Error: File not found.\n");

    // Too many rows and too many colours.
    WriteColours("tall.bmp", 2, 76);
    // Two colours are few enough, so only the 76 rows can be the reason here. Below, 18 colours
    // are one more than the 17 that still convert with one of them silent.
    EXPECT_EQ(Run({"tall.bmp"}).err, "Error: Image is too high.\n");
    WriteColours("many.bmp", 18);
    EXPECT_EQ(Run({"many.bmp"}).err, "Error: Too many colors.\n");
}

// Unlike in a batch run, the missing file does not end the program: the wizard is still tried, and
// the order of the two messages shows it.
TEST_F(Validation, withWizardAMissingFileIsReportedAndTheWizardStillOpens) {
    const auto result = Run({"-W", "missing.bmp"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.err.rfind("Error: File not found.\nError: The wizard window needs a display.", 0),
        0u)
        << result.err;
}

TEST_F(Validation, warningsAppearOnlyInVerboseMode) {
    WriteExample();
    WriteExample("second.bmp");
    const auto quiet = Run({"-s", "-t", "-T", "pic.bmp", "second.bmp"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(std::filesystem::exists(dir.File("pic.mus")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("second.mus")));

    // This run must come second: the warning about overwriting appears only because the quiet run
    // has left pic.mus behind. The exact comparison also fixes the order of the warnings.
    const auto verbose = Run({"-V", "-s", "-w", "-t", "-T", "pic.bmp", "second.bmp"});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.err,
              "Warning: Commandliine option -s is ignored on Microsoft Windows.\n"
              "Warning: Too much source files.\n"
              "Warning: Commandline options conflict between \"-t\" and \"-T\".\n"
              "Warning: File \"pic.mus\" is exists. Overwrite it.\n");
    // -T wins over -t: the top-left colour (red) is transparent.
    EXPECT_NE(test::ReadFile(dir.File("pic.mus")).find("@A T0"), std::string::npos);
}

TEST_F(Validation, conflictWarningsNameTheirOptions) {
    WriteExample();
    // The output gets a new name so that no overwrite warning joins the one expected.
    const auto colour = Run({"-V", "-t", "-c", "0,0", "-o", "a.mus", "pic.bmp"});
    EXPECT_EQ(colour.status, 0);
    EXPECT_EQ(colour.err, "Warning: Commandline options conflict between \"-c\" and \"-t\".\n");

    // With both options given -W prevails, which shows in the program going on to ask for a
    // display.
    const auto wizard = Run({"-V", "-w", "-W", "pic.bmp"});
    EXPECT_EQ(wizard.status, 1);
    EXPECT_EQ(wizard.err.rfind("Warning: Commandline options conflict between \"-w\" and \"-W\".\n"
                               "Error: The wizard window needs a display.",
                               0),
              0u)
        << wizard.err;

    WriteColours("17.bmp", 17);
    // Here -t cannot be obeyed, because 17 colours do not fit on 16 tracks. The first warning says
    // so, and the second names the colour that was left out. The tracks in the score are the 15
    // letters A to O and then Z.
    const auto seventeen = Run({"-V", "-t", "17.bmp"});
    EXPECT_EQ(seventeen.status, 0);
    EXPECT_EQ(seventeen.err,
              "Warning: 17 colors image needs transparent color.\n"
              "Warning: The picture has 17 colors, one more than the 16 tracks: the color 000000 "
              "stays silent (1 of 17 pixels). To silence another color instead, name it with -c "
              "X,Y (the color of the pixel in column X, row Y) or -c RRGGBB.\n");
    // 16 tracks: the top-left colour stays silent.
    EXPECT_NE(test::ReadFile(dir.File("17.mus")).find("@ABCDEFGHIJKLMNOZ T0"), std::string::npos);
}

}  // namespace
}  // namespace pictone
