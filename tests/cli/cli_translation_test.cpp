// The program in the user's language, run as a user would, without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace pictone::test {
namespace {

namespace fs = std::filesystem;

// A run with these locale variables, of the given copy of the program (empty: the built one).
ProgramOptions Locale(std::vector<std::pair<std::string, std::string>> env,
                      std::string program = {}) {
    // Only the environment and the program are set here; everything else keeps the defaults of
    // ProgramOptions.
    ProgramOptions options;
    options.env = std::move(env);
    options.program = std::move(program);
    return options;
}

// The -q used throughout this file is no option of the program, so the run ends with one short
// message before any picture is needed. That makes it a cheap probe of which language was chosen.
// The prefix "Error: " stays English here, while the text after it is translated.
TEST(CliTranslation, japaneseErrorMessage) {
    const ProgramResult result = RunProgram({"-q"}, Locale({{"LANG", "ja_JP.UTF-8"}}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: コマンドラインオプションが正しくありません。\n");
    EXPECT_EQ(result.out, "");
}

// LC_ALL is given but empty, which by the usual locale rules counts as not set, so LANG has to
// decide the language.
TEST(CliTranslation, germanHelp) {
    const ProgramResult result =
        RunProgram({"--help"}, Locale({{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}));
    EXPECT_EQ(result.status, 0);
    // The whole help text is compared, so a new option, a changed German wording or a moved line
    // break has to be repeated here. Neighbouring literals join into one string: a line of the
    // help ends only at \n, not where a literal ends.
    EXPECT_EQ(
        result.out,
        "pictone - Konverter von Bitmap in Muse-Datendatei\n"
        "Aufruf:\n"
        "  pictone [options] [bitmapfile]\n"
        "Optionen:\n"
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
        "Musik von MIDI- und Audiodateien:\n"
        "  -H, --hold                eine Folge von Pixeln einer Farbe in einer Zeile ist ein "
        "gehaltener Ton\n"
        "  -i, --voices=LIST         je Farbspur, etwa A:flute:v90:hold,BC:33,D:mute\n"
        "                            (Spurbuchstaben oder *, dann ein Instrument 1-128, ein "
        "General-\n"
        "                            MIDI-Name oder drums, vN eine Lautstärke 0-127, mute, hold)\n"
        "  -k, --scale=[KEY-]SCALE   etwa D-dorian: major (Vorgabe), dorian, phrygian, lydian,\n"
        "                            mixolydian, minor, locrian, harmonic-minor, "
        "major-pentatonic,\n"
        "                            minor-pentatonic, blues, chromatic; KEY C bis B, # oder b "
        "danach\n"
        "  -C, --cols=RANGE          nur die Spalten ERSTE-LETZTE oder ERSTE+ANZAHL (ab 0)\n"
        "                            in MIDI-, Audio- und MusicXML-Dateien; die Partitur bleibt "
        "ganz\n"
        "  -r, --reprise=N           sie (oder das ganze Bild) N-mal hintereinander spielen, "
        "1-500\n"
        "  -b, --sf2-sounds=FILE     Audiodateien und Abspielen über eine SoundFont-Klangbank "
        "(.sf2);\n"
        "                            default: die erste General-MIDI-Klangbank in den üblichen "
        "Ordnern,\n"
        "                            etwa /usr/share/sounds/sf2\n"
        "Jede Ausgabe, auch die Partitur:\n"
        "  -M, --near-c4             der Versatz oben (-O), der die gespielten Zeilen in der "
        "Tonleiter\n"
        "                            von -k um das mittlere C (C4) legt; von -M und -O gilt das "
        "spätere\n"
        "Abspielen statt eine Datei zu schreiben:\n"
        "  -P, --live=WHERE          spielt die Musik sofort: \"audio\" auf der Soundkarte (mit "
        "der\n"
        "                            Klangbank von -b), \"pictone\" in pictones eigenen MIDI-Port "
        "oder\n"
        "                            in den MIDI-Port namens WHERE (ein Teil des Namens genügt)\n"
        "Ausgabearten, gewählt nach dem Ende des -o NAME (groß oder klein geschrieben):\n"
        "  MIDI-Datei                .mid .midi\n"
        "  Klang (Audiodatei)        .wav .flac .ogg .opus .mp3 .aiff .aif\n"
        "  Noten (MusicXML)          .musicxml .xml .mxl\n"
        "  Muse-Datendatei           jeder andere Name, etwa .mus\n");
    // Help that was asked for is a result and goes to standard output, so standard error must stay
    // empty.
    EXPECT_EQ(result.err, "");
}

// Four values that must lead to no catalogue: an empty one, the plain C locale, a language that
// gets the English text, and a value shaped like a relative path to a catalogue, which must not be
// followed to the German one.
TEST(CliTranslation, noLocaleOrUnknownLocaleKeepsEnglish) {
    for (const char* lang : {"", "C", "fr_FR.UTF-8", "../po/pictone.de"}) {
        const ProgramResult result = RunProgram({"-q"}, Locale({{"LANG", lang}}));
        EXPECT_EQ(result.err, "Error: Wrong commandline option(s).\n") << lang;
        EXPECT_EQ(result.status, 1) << lang;
    }
}

// The directories are made first because an output stream creates none and would fail without a
// word. The stream is a temporary, so it is flushed and closed at the end of its statement, and
// the file is complete before a run reads it.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A copy of the program in a directory of its own, so that the catalogues around it are the
// test's.
std::string CopyProgram(const fs::path& directory) {
    // copy_file throws when the target already exists, so each directory can take one copy only.
    // It also carries over the permissions, which keeps the copy executable.
    fs::create_directories(directory);
    const fs::path copy = directory / "pictone";
    fs::copy_file(PictoneBinary(), copy);
    return copy.string();
}

// The entry stops right after msgstr, so that each test can add its own quoted translation and the
// final newline. A wording used in one catalogue only then shows which file the message came from.
const std::string kWrongOptions =
    "#: resstrs.resewrongoptions\nmsgid \"Wrong commandline option(s).\"\nmsgstr ";

// The percent signs in the directory name would be replaced or garbled if the path ever passed
// through a formatting step, and the catalogues would then not be found.
TEST(CliTranslation, findsCataloguesBesideTheProgramWithPercentInItsDirectory) {
    const TempDir dir;
    const std::string program = CopyProgram(dir.path() / "100%s %d");
    WriteText(dir.path() / "100%s %d/po/pictone.de.po", kWrongOptions + "\"Zwei Buchstaben.\"\n");
    WriteText(dir.path() / "100%s %d/po/pictone.de_DE.UTF-8.po", kWrongOptions + "\"Voll.\"\n");

    // Both catalogues fit de_DE.UTF-8; the one with the full locale name must win over the one
    // with the language alone.
    ProgramResult result =
        RunProgram({"-q"}, Locale({{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, program));
    EXPECT_EQ(result.err, "Error: Voll.\n");

    // There is no catalogue for de_AT, so the search falls back to its first two letters and finds
    // pictone.de.po. LC_MESSAGES is used here instead of LANG, so this run covers that variable
    // too.
    result = RunProgram({"-q"}, Locale({{"LC_MESSAGES", "de_AT"}}, program));
    EXPECT_EQ(result.err, "Error: Zwei Buchstaben.\n");
}

// The program lies in usr/bin and the catalogue in usr/share/pictone/po, so it has to be found
// from the program's own place, one level up and then down into share. Only the short name de
// exists, which makes de_DE.UTF-8 fall back here as well.
TEST(CliTranslation, installedProgramFindsCataloguesInShare) {
    const TempDir dir;
    const std::string program = CopyProgram(dir.path() / "usr/bin");
    WriteText(dir.path() / "usr/share/pictone/po/pictone.de.po", kWrongOptions + "\"Falsch.\"\n");
    const ProgramResult result = RunProgram({"-q"}, Locale({{"LANG", "de_DE.UTF-8"}}, program));
    EXPECT_EQ(result.err, "Error: Falsch.\n");
    EXPECT_EQ(result.status, 1);
}

}  // namespace
}  // namespace pictone::test
