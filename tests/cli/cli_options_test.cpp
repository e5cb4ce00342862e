// The command line as a user meets it: help, version and option errors, without a display.
#include <gtest/gtest.h>

#include "run_program.h"

namespace pictone {
namespace {

using test::RunProgram;

// The tests compare this text with the whole of standard output, so a change to the wording, the
// column spacing or the order of options in the program's help needs the same change here, down to
// the last newline.
const std::string kHelp =
    "pictone - Bitmap -> Muse Data File converter\n"
    "Usage:\n"
    "  pictone [options] [bitmapfile]\n"
    "Options:\n"
    "  -c, --transparent-color=X,Y|RGB\n"
    "  -h, --help\n"
    "  -l, --note-length=STR\n"
    "  -o, --output-file=NAME\n"
    "  -O, --top-offset=INT\n"
    "  -p, --tempo=INT\n"
    "  -s, --stdout\n"
    "  -t, --no-use-transparent-color\n"
    "  -T, --use-transparent-color\n"
    "  -v, --version\n"
    "  -V, --verbose\n"
    "  -w, --no-wizard\n"
    "  -W, --with-wizard\n"
    "  -x, --note-type=0|1|2\n"
    "Music of MIDI and audio files:\n"
    "  -H, --hold                a run of one color's pixels on one row is one held note\n"
    "  -i, --voices=LIST         per color track, such as A:flute:v90:hold,BC:33,D:mute\n"
    "                            (track letters or *, then an instrument 1-128, a General\n"
    "                            MIDI name or drums, vN a volume 0-127, mute, hold)\n"
    "  -k, --scale=[KEY-]SCALE   such as D-dorian: major (default), dorian, phrygian, lydian,\n"
    "                            mixolydian, minor, locrian, harmonic-minor, major-pentatonic,\n"
    "                            minor-pentatonic, blues, chromatic; KEY C to B, # or b after\n"
    "  -C, --cols=RANGE          only the columns FIRST-LAST or FIRST+COUNT (counted from 0)\n"
    "                            in MIDI, audio and MusicXML files; the score stays whole\n"
    "  -r, --reprise=N           play them (or the whole picture) N times in a row, 1-500\n"
    "  -b, --sf2-sounds=FILE     audio files and Play through a SoundFont sound bank (.sf2);\n"
    "                            default: the first General MIDI bank in the usual folders,\n"
    "                            such as /usr/share/sounds/sf2\n"
    "Every output, the score included:\n"
    "  -M, --near-c4             the top offset (-O) that puts the rows heard around middle C\n"
    "                            (C4) in the scale of -k; of -M and -O the later one counts\n"
    "Playing instead of writing a file:\n"
    "  -P, --live=WHERE          play the music now: \"audio\" on the sound card (through -b's\n"
    "                            bank when given), \"pictone\" into pictone's own MIDI port, or\n"
    "                            into the MIDI port named WHERE (part of its name will do)\n"
    "Output kinds, chosen by the end of the -o NAME (upper or lower case):\n"
    "  MIDI file                 .mid .midi\n"
    "  sound (audio file)        .wav .flac .ogg .opus .mp3 .aiff .aif\n"
    "  sheet music (MusicXML)    .musicxml .xml .mxl\n"
    "  Muse data file (score)    any other name, such as .mus\n";

// Ends in a newline with no blank line after it, because the version test joins it directly to
// kHelp to get the expected output of "-v -h".
const std::string kVersion =
    "pictone Version 1.0.0\n"
    "Copyright (C) 2026 the pictone developers\n";

// The eighteen lines run from the title to --note-type: four lines of heading and usage, then
// fourteen options.
TEST(CommandLine, helpPrintsTheEighteenLineHelpTextTheMusicBlockAndTheOutputKinds) {
    // The first list spells out its type so that the loop can deduce what the other braces hold.
    // "--he" shows that a long option may be shortened while it stays unambiguous, and "-h
    // pic.bmp" that a picture name beside -h starts no conversion.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"-h", "pic.bmp"}, {"--he"}}) {
        const auto result = RunProgram(args);
        EXPECT_EQ(result.status, 0) << args[0];
        EXPECT_EQ(result.out, kHelp);
        EXPECT_EQ(result.err, "");
    }
}

TEST(CommandLine, versionComesBeforeHelp) {
    // Both options act in one run: the version text is followed by the full help, and neither
    // replaces the other.
    const auto result = RunProgram({"-v", "-h"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kVersion + kHelp);
    EXPECT_EQ(result.err, "");

    // The run succeeds although a picture is named that no test here creates: the version is
    // printed and the name leads to no error.
    const auto version = RunProgram({"--version", "missing.bmp"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, kVersion);
}

TEST(CommandLine, anOptionErrorHidesTheHelpAndEndsWithStatusOne) {
    // Each case fails differently: an unknown letter after a valid -h; "-help" read as the letters
    // h, e and so on, where e is no option; a long name that begins no option; a value given to an
    // option that takes none; and -p without its value.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-h", "-q"}, {"-help"}, {"--wizard"}, {"--help=1"}, {"-p"}}) {
        const auto result = RunProgram(args);
        EXPECT_EQ(result.status, 1) << args[0];
        // Empty output even for "-h -q" means that the help waits until the whole command line has
        // been accepted.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error: Wrong commandline option(s).\n") << args[0];
    }
}

TEST(CommandLine, withoutAFileTheWizardIsAskedForAndNeedsADisplay) {
    const auto result = RunProgram({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the message and leaves whatever follows it open.
    EXPECT_EQ(result.err.rfind("Error: The wizard window needs a display.", 0), 0u) << result.err;
}

}  // namespace
}  // namespace pictone
