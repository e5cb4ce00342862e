/*
 * Checks how command line options, once parsed, are turned into run settings and converter state,
 * and which messages come out on the way. A test sets option flags and their texts, usually after
 * writing a small picture to a temporary directory, then calls Validate and compares the settings,
 * the state and the recorded messages. Validation works in steps that write to shared objects, so
 * the tests also pin down what remains after a stop and which warnings depend on what the user
 * chose.
 */
#include "app/validation.h"

#include <gtest/gtest.h>

#include "bmp_writer.h"
#include "gif_writer.h"
#include "recording_output.h"
#include "temp_dir.h"

namespace pictone {
namespace {

class ValidationTest : public ::testing::Test {
  protected:
    ValidationTest() { InitProgramState(options, settings, state); }
    ~ValidationTest() override { ReleaseProgramState(options, state); }

    bool Validate() { return ValidateOptions(options, settings, engine); }
    // Writes a one-row picture with one colour a column and makes it the file argument. Colour i
    // has all three channels at i * 15, so column 0 is black, column 1 is 0F0F0F and column 16 is
    // F0F0F0; up to 18 colours fit before a channel passes 255.
    void WithFile(int colours) {
        std::vector<Colour> pixels;
        for (int i = 0; i < colours; ++i) {
            pixels.push_back(static_cast<Colour>(i * 0x0F0F0F));
        }
        options.HasFileArgument = true;
        options.FileArg = dir.Write("pic.bmp", test::MakeBmp24(colours, 1, pixels));
    }

    // The order of declaration matters: messages is built from output and settings, and engine
    // from state, options, texts and messages, so these must be constructed first.
    CommandLineOptions options;
    RunSettings settings;
    ConverterState state;
    ResStrs texts;
    test::RecordingOutput output;
    Messages messages{output, settings};
    AppContext engine{state, options, texts, messages};
    test::TempDir dir;
};

TEST_F(ValidationTest, wizardModeFollowsTheFileArgumentAndWithWizard) {
    struct Case {
        bool file, withWizard, noWizard, wizard;
    };
    // The wizard runs when there is no file or when it is asked for. The option against it changes
    // no result here: without a file the wizard still opens, and with both options given the
    // request for it wins.
    for (const Case c : {Case{false, false, false, true}, Case{false, true, true, true},
                         Case{false, false, true, true}, Case{true, false, false, false},
                         Case{true, false, true, false}, Case{true, true, false, true},
                         Case{true, true, true, true}}) {
        // Validate writes to these objects, so each case sets them up again.
        InitProgramState(options, settings, state);
        if (c.file) {
            WithFile(2);
        }
        options.HasWithWizardOption = c.withWizard;
        options.HasNoWizardOption = c.noWizard;
        EXPECT_TRUE(Validate());
        EXPECT_EQ(settings.WizardMode, c.wizard) << c.file << c.withWizard << c.noWizard;
    }
}

TEST_F(ValidationTest, movesTheOptionValuesIntoTheState) {
    WithFile(3);
    options.HasNoteTypeOption = true;
    options.NoteTypeArg = "2";
    options.HasNoteLengthOption = true;
    // An empty length that was given is a value of its own and is stored as it is.
    options.NoteLengthArg = "";
    options.HasTempoOption = true;
    options.TempoArg = " 88";
    options.HasOffsetOption = true;
    // The dollar sign marks a hexadecimal number, so the offset becomes 10; the tempo above may
    // have a leading blank.
    options.OffsetArg = "$A";
    options.HasStdoutOption = true;
    options.HasUseTransparentOption = true;
    options.HasColourOption = true;
    // Column 1, row 0 holds the second of the three colours, hence index 1 below.
    options.ColourArg = "1,0";
    ASSERT_TRUE(Validate());
    EXPECT_TRUE(output.shown.empty());
    EXPECT_EQ(state.NoteType, 2);
    EXPECT_EQ(state.NoteLength, "");
    EXPECT_EQ(state.Tempo, 88);
    EXPECT_EQ(state.TopOffset, 10);
    // Validate itself withdraws this option, and does so without a message.
    EXPECT_FALSE(options.HasStdoutOption);
    EXPECT_TRUE(state.UseTransparentColour);
    EXPECT_EQ(state.TransparentIndex, 1);
    EXPECT_FALSE(settings.Verbose);
}

TEST_F(ValidationTest, aStopKeepsWhatEarlierStepsStored) {
    WithFile(2);
    options.HasNoteTypeOption = true;
    options.NoteTypeArg = "0";
    options.HasTempoOption = true;
    options.TempoArg = "1000";
    // A false result does not mean an untouched state: the picture's path and the note type were
    // stored before the tempo failed.
    EXPECT_FALSE(Validate());
    EXPECT_EQ(output.Texts(), std::vector<std::string>{"Error: Invalid tempo value: \"1000\""});
    EXPECT_EQ(state.NoteType, 0);
    EXPECT_EQ(state.Tempo, 1000);  // stored before the range check, as read
    EXPECT_EQ(state.BitmapPath, options.FileArg);
}

// Sixteen tracks cannot hold 17 colours, so the option against transparency is overruled. Verbose
// output gives both warnings; the next test has only terminal warnings on and expects just the
// second, even with the same option.
TEST_F(ValidationTest, seventeenColoursSwitchTransparencyOnEvenWithT) {
    WithFile(17);
    options.HasNoTransparentOption = true;
    options.HasVerboseOption = true;
    ASSERT_TRUE(Validate());
    EXPECT_TRUE(state.UseTransparentColour);
    const std::vector<std::string> warnings{
        "Warning: 17 colors image needs transparent color.",
        "Warning: The picture has 17 colors, one more than the 16 tracks: the color 000000 stays "
        "silent (1 of 17 pixels). To silence another color instead, name it with -c X,Y (the "
        "color of the pixel in column X, row Y) or -c RRGGBB."};
    EXPECT_EQ(output.Texts(), warnings);
}

// A 17-colour picture leaves one colour silent by itself: said, unless the user named that colour
// (-c, or -T for an opaque top-left pixel, whose colour the rule silences anyway).
TEST_F(ValidationTest, seventeenColours_sayWhichIsSilent_unlessTheUserNamedIt) {
    const struct {
        bool seeThroughTopLeft, useTransparent, noTransparent;
        std::string colour;
        bool said;
    } cases[] = {
        {false, false, false, "", true},      {false, false, true, "", true},
        {false, true, false, "", false},      {false, false, false, "0,0", false},
        {true, false, false, "", true},       {true, true, false, "", true},
        {true, true, false, "000000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seeThroughTopLeft << c.useTransparent
                                        << c.noTransparent << " -c " << c.colour);
        InitProgramState(options, settings, state);
        // The recorder is not part of the setup above, so messages of the previous case would
        // otherwise count for this one.
        output.shown.clear();
        // One colour a column, the first black; before them, a see-through pixel or none.
        std::vector<Colour> pixels;
        if (c.seeThroughTopLeft) {
            pixels.push_back(kSeeThrough);
        }
        for (int i = 0; i < 17; ++i) {
            pixels.push_back(static_cast<Colour>(i * 0x0F0F0F));
        }
        // The see-through pixel makes the picture 18 wide, and the warning then says 1 of 18
        // pixels: it counts as a pixel but not as an 18th colour.
        const int width = static_cast<int>(pixels.size());
        options.HasFileArgument = true;
        options.FileArg = dir.Write(c.seeThroughTopLeft ? "clear.gif" : "pic.bmp",
                                    c.seeThroughTopLeft ? test::MakeGifPicture(width, 1, pixels)
                                                        : test::MakeBmp24(width, 1, pixels));
        options.HasUseTransparentOption = c.useTransparent;
        options.HasNoTransparentOption = c.noTransparent;
        options.HasColourOption = !c.colour.empty();
        options.ColourArg = c.colour;
        settings.TerminalWarnings = true;  // standard error is a terminal; no -V
        ASSERT_TRUE(Validate());
        EXPECT_TRUE(state.UseTransparentColour);
        // Black is the first colour even when a see-through pixel comes before it, so the index
        // stays 0.
        EXPECT_EQ(state.TransparentIndex, 0);
        const std::vector<std::string> said{
            "Warning: The picture has 17 colors, one more than the 16 tracks: the color 000000 "
            "stays silent (1 of " +
            std::to_string(width) +
            " pixels). To silence another color instead, name it with -c X,Y (the color of the "
            "pixel in column X, row Y) or -c RRGGBB."};
        EXPECT_EQ(output.Texts(), c.said ? said : std::vector<std::string>{});
    }
}

TEST_F(ValidationTest, nearMiddleCWithoutAPictureToPlaceChangesNothingAndSaysNothing) {
    // No file: the wizard opens; a file that does not load in wizard mode: only its error.
    options.HasNearMiddleCOption = options.NearMiddleCWins = true;
    ASSERT_TRUE(Validate());
    EXPECT_EQ(state.TopOffset, 0);
    EXPECT_TRUE(output.Texts().empty());
    // The near middle C options stay set from the first half. Because the wizard is asked for, a
    // file that cannot be loaded is reported but does not stop validation.
    options.HasFileArgument = options.HasWithWizardOption = true;
    options.FileArg = dir.File("missing.bmp");
    ASSERT_TRUE(Validate());
    EXPECT_EQ(state.TopOffset, 0);
    EXPECT_EQ(output.Texts(), std::vector<std::string>{"Error: File not found."});
}

TEST_F(ValidationTest, aFailedNoteTypeRestoresTheDefault) {
    options.HasNoteTypeOption = true;
    state.NoteType = 2;
    // Only the exact digits pass: 01 and a 1 with a blank after it fail although their value would
    // be in range, and 3 is out of range, while 0 and 2 are accepted in the tests above.
    for (const std::string bad : {"X1", "01", "1 ", "3"}) {
        options.NoteTypeArg = bad;
        EXPECT_FALSE(ParseNoteType(options, state)) << bad;
        EXPECT_EQ(state.NoteType, 1);
    }
}

}  // namespace
}  // namespace pictone
