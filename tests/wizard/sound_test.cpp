// The wizard's sound controls on Qt's offscreen platform: each colour's instrument, volume, mute
// and hold chosen in the dialog, the scale and key on the note page, what is remembered per
// picture, and the command line on the last page, which must make exactly the file Finish writes.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/commandline.h"
#include "app/commandlinetext.h"
#include "app/validation.h"
#include "bmp_writer.h"
#include "engine/bitmaploader.h"
#include "engine/converterstate.h"
#include "platform/textformat.h"
#include "recording_output.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wizard/picturesounds.h"
#include "wizard/ptnwizard.h"
#include "wizard/soundsettings.h"
#include "wizard/voicedialog.h"
#include "wizard_harness.h"

namespace pictone {
namespace {

using test::FakePlayer;
using test::Harness;
using test::Q;
using test::TempDir;

// Acts on the next sound dialog once it is up; it is left to act to accept or reject it.
void WithVoiceDialog(QObject* context, std::function<void(VoiceDialog*)> act) {
    // The dialog blocks its caller in a nested event loop, so this has to be queued before the
    // click that opens it; the zero timer then fires inside that loop. The function is captured by
    // copy because the call returns long before it runs. A failed check in here leaves only the
    // lambda, not the test function.
    QTimer::singleShot(0, context, [act] {
        auto* dialog = qobject_cast<VoiceDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        act(dialog);
    });
}

// Shows colour's choices in the dialog and sets them.
void SetSound(VoiceDialog* dialog, Colour colour, const TrackChoice& choice) {
    auto* colours = dialog->findChild<QComboBox*>(QStringLiteral("VoiceColorComboBox"));
    // The items carry more than the colour's text, which stands at their end, so the match is on
    // the ending. A colour that is not listed gives -1 and stops here.
    const int index = colours->findText(ColourText(colour), Qt::MatchEndsWith);
    QVERIFY(index >= 0);
    // The colour goes first: the other controls belong to the colour shown, so setting them
    // earlier would change another colour's sound.
    colours->setCurrentIndex(index);
    // The program doubles as the list index: 0 is no choice, and from 1 on the entries are in the
    // order of the instrument numbers, so 41 selects the violin.
    dialog->findChild<QComboBox*>(QStringLiteral("VoiceInstrumentComboBox"))
        ->setCurrentIndex(choice.program);
    // A volume of -1 stands for none chosen; 0 is a real volume.
    dialog->findChild<QSpinBox*>(QStringLiteral("VoiceVolumeSpinBox"))->setValue(choice.volume);
    dialog->findChild<QCheckBox*>(QStringLiteral("VoiceMuteCheckBox"))->setChecked(choice.mute);
    dialog->findChild<QCheckBox*>(QStringLiteral("VoiceHoldCheckBox"))->setChecked(choice.hold);
}

// What the dialog shows for the colour shown.
TrackChoice ShownSound(VoiceDialog* dialog) {
    // Only four fields are read back. The drums flag keeps its default, so for a colour set to the
    // list's last entry the program would simply be that entry's index.
    TrackChoice choice;
    choice.program =
        dialog->findChild<QComboBox*>(QStringLiteral("VoiceInstrumentComboBox"))->currentIndex();
    choice.volume = dialog->findChild<QSpinBox*>(QStringLiteral("VoiceVolumeSpinBox"))->value();
    choice.mute = dialog->findChild<QCheckBox*>(QStringLiteral("VoiceMuteCheckBox"))->isChecked();
    choice.hold = dialog->findChild<QCheckBox*>(QStringLiteral("VoiceHoldCheckBox"))->isChecked();
    return choice;
}

constexpr Colour kGreen = test::kGreen;
constexpr Colour kRed = test::kRed;
constexpr Colour kBlue = test::kBlue;

// 8 × 4: runs of red, green and blue on white, so that held notes differ from struck ones.
std::string WritePicture(const TempDir& dir, const std::string& name) {
    // Each letter is looked up in "WRGB" and takes the colour at the same position in the list.
    // Red stands in rows 1, 3 and 4, blue in rows 1 to 4 except the last, and green in rows 2 and
    // 4, with runs of one to three pixels.
    return dir.Write(
        name, test::MakeBmp24(8, 4,
                              test::PixelsFromRows({"WRRRWBBW", "WWGGGWBW", "RRWWBBBW", "WGGGWWRR"},
                                                   "WRGB", {test::kWhite, kRed, kGreen, kBlue})));
}

// Runs the last page's command line in a shell, with the built program in place of the name it
// starts with.
test::ProgramResult RunShownCommand(const QString& shown) {
    // The name is quoted the same way as in the line shown, so its length is also the number of
    // characters to cut off. Without the name and a space at the start, an empty result is
    // returned after a warning.
    const QString program = Q(ShellQuote(SoundSettings::ProgramName().toStdString()));
    if (!shown.startsWith(program + QLatin1Char(' '))) {
        qWarning("the command line does not start with the program: %s", qPrintable(shown));
        return {};
    }
    // The rest of the line is taken over unchanged, with its leading space, so that the shell
    // itself undoes the quoting a user would paste. Splitting it here would leave that quoting
    // untested.
    const std::string command =
        ShellQuote(test::PictoneBinary()) + shown.mid(program.size()).toStdString();
    test::ProgramOptions options;
    options.program = "/bin/sh";
    return test::RunProgram({"-c", command}, options);
}

}  // namespace

// Each test builds its own Harness, so wizards share nothing but the files in the temporary
// directory and the stored settings. Qt Test runs the private slots in the order declared and
// pairs a slot ending in _data with the test of the same name.
class SoundTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before all tests.
    void initTestCase();
    // Runs before each test and before each row of a data table, so no test meets choices that an
    // earlier one stored.
    void init();
    void shellQuotingSurvivesTheShell();
    void commandLineMakesTheFileFinishWrites_data();
    void commandLineMakesTheFileFinishWrites();
    void dialogSoundsAndScaleReachTheMidiAsTheOptionsDo();
    void soundsAreRememberedPerPicture();
    void storeIgnoresValuesThatDoNotRead();
    void newControlsKeepToTheirEdges();
    void typedInstrumentsReadAsTheOptionReadsThem();
    void offsetPageNamesTheRowsTheSoundBankCannotSound();
    void playHearsTheDialogsSoundsAtOnce();
    void drumsFromTheDialogShowOnThePagesAndPlayAsTheOptionDoes();

  private:
    // Shared by all tests of the run, so each test gives its pictures and outputs names of their
    // own.
    TempDir dir_;
    // Holds the redirected settings, and has to live as long as any wizard may still read or write
    // them.
    TempDir config_;
};

void SoundTest::initTestCase() {
    // Only QSettings objects made after this call use the new path, so it has to come before the
    // first wizard. It also keeps the settings of whoever runs the test out of reach.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(config_.path()));
}

void SoundTest::init() {
    // This clears the whole store the wizard uses. It relies on the redirection in initTestCase;
    // without that it would wipe the user's own settings.
    QSettings(QStringLiteral("pictone"), QStringLiteral("pictone")).clear();
}

void SoundTest::shellQuotingSurvivesTheShell() {
    // Words made only of harmless characters stay bare, which keeps the command line readable;
    // colons and commas count among them.
    QCOMPARE(ShellQuote("/home/u/pic.bmp"), std::string("/home/u/pic.bmp"));
    QCOMPARE(ShellQuote("A:41:v90:hold,B:mute"), std::string("A:41:v90:hold,B:mute"));
    QCOMPARE(ShellQuote(""), std::string("''"));
    // Inside single quotes nothing can be escaped, so the apostrophe ends the quoted part, follows
    // as \' and a new quoted part begins.
    QCOMPARE(ShellQuote("it's"), std::string("'it'\\''s'"));
    const std::vector<std::string> words = {
        "",      "plain", "two words",  "it's", "\"quoted\"",  "$HOME",     "`id`",
        "$(id)", "*.bmp", "~",          "a\\b", "line\nbreak", "tab\there", ";|&<>",
        "!x",    "#x",    "Grüße 音楽", "-x",   "'",
    };
    test::ProgramOptions options;
    options.program = "/bin/sh";
    // printf repeats its format for each operand, so each word comes back followed by a zero byte,
    // which no argument can contain; even a word with a line break has a clear end. The empty
    // program name is quoted as two apostrophes and followed by a space, and substr(3) drops these
    // three characters to leave the bare operands.
    const test::ProgramResult result = test::RunProgram(
        {"-c", ShellCommand("printf", {"%s\\0"}) + " " +
                   ShellCommand("", words).substr(3)},  // the words after printf's format
        options);
    QCOMPARE(result.status, 0);
    std::string expected;
    // The empty first word adds a lone zero byte, so a word lost by the quoting shows as well as
    // one that was changed.
    for (const std::string& word : words) {
        expected += word + '\0';
    }
    QCOMPARE(result.out, expected);
}

void SoundTest::commandLineMakesTheFileFinishWrites_data() {
    // A row holds the options put between -W and -o, and the name of the output file, whose
    // extension tells the score, MIDI, MusicXML and audio cases apart.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");
    QTest::newRow("score, defaults") << QStringList{} << "out.mus";
    // The file name holds an apostrophe, double quotes, a dollar sign, spaces and an asterisk,
    // each of which the shell would act on if the line shown left it unquoted.
    QTest::newRow("score, silent green, offset, note settings, odd names")
        << QStringList{"-T", "-c", "00FF00", "-O", "5", "-x", "0", "-l", "4.", "-p", "90"}
        << "it's \"my\" $score *.mus";
    // The value "-8 x" could be taken for an option of its own, and its space would split it, so
    // the line shown has to keep it in one piece with its option.
    QTest::newRow("score, a length that starts with a dash")
        << QStringList{"-l", "-8 x", "-x", "2"} << "dash.mus";
    QTest::newRow("MIDI, scale, instruments, hold")
        << QStringList{"-k", "f#-minor", "-i", "A:flute:v90,B:mute", "-H"} << "song.mid";
    QTest::newRow("audio, blues, held track")
        << QStringList{"-k", "Bb-blues", "-O", "40", "-i", "A:hold,C:33"} << "song.wav";
    QTest::newRow("MIDI, a held range three times")
        << QStringList{"-C", "2-5", "-r", "3", "-H"} << "range.mid";
    QTest::newRow("MusicXML, the whole picture twice") << QStringList{"-r", "2"} << "twice.xml";
    QTest::newRow("audio, a range to the end") << QStringList{"--cols=3+5"} << "end.flac";
}

void SoundTest::commandLineMakesTheFileFinishWrites() {
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    const std::string pic = WritePicture(dir_, "a picture's name (1).bmp");
    const std::string out = dir_.File(output.toStdString());
    // Removing a file that does not exist is no error here. After this, whatever stands at the
    // path was written by Finish.
    std::filesystem::remove(out);
    std::vector<std::string> line = {"-W"};
    for (const QString& arg : args) {
        line.push_back(arg.toStdString());
    }
    line.insert(line.end(), {"-o", out, pic});
    Harness h;
    QVERIFY(h.CommandLine(line));
    h.Open();
    h.WalkTo("MusPathPage");
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    // Read before Finish, which closes the window.
    const QString shown = h.Find<QLineEdit>("CommandLineEdit")->text();
    QVERIFY(h.Find<QLineEdit>("CommandLineEdit")->isReadOnly());
    h.Find<QPushButton>("CopyCommandButton")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), shown);
    h.Next();  // Finish
    const std::vector<std::string> messages = h.output.Texts();
    // The message argument may be evaluated even when the check holds, so front() is kept from
    // running on an empty list.
    QVERIFY2(messages.empty(), messages.empty() ? "" : messages.front().c_str());
    QVERIFY(!h.window->isVisible());
    const std::string finished = test::ReadFile(out);
    QVERIFY(!finished.empty());

    // The line shown names the same output path. If Finish's file stayed, a command that wrote
    // nothing would still compare equal.
    std::filesystem::remove(out);
    const test::ProgramResult batch = RunShownCommand(shown);
    QCOMPARE(batch.status, 0);
    QCOMPARE(batch.err, std::string());
    // The bytes have to match exactly, so an option that the line leaves out or spells wrongly
    // shows up as soon as it affects the output.
    QVERIFY2(test::ReadFile(out) == finished, qPrintable(shown));
}

void SoundTest::dialogSoundsAndScaleReachTheMidiAsTheOptionsDo() {
    const std::string pic = WritePicture(dir_, "sounds.bmp");
    const std::string mid = dir_.File("sounds.mid");
    Harness h;
    QVERIFY(h.CommandLine({"-W", "-O", "30", "-o", mid, pic}));
    h.Open();
    h.WalkTo("NoteTypePage");
    QCOMPARE(h.Page(), QStringLiteral("NoteTypePage"));
    // The scale and key beside the note settings, major in C at first.
    auto* scale = h.Find<QComboBox>("ScaleComboBox");
    auto* key = h.Find<QComboBox>("KeyComboBox");
    QCOMPARE(scale->currentText(), QStringLiteral("major"));
    QCOMPARE(key->currentText(), QStringLiteral("C"));
    // Looked up by name, so the test does not depend on the order of the lists.
    scale->setCurrentIndex(scale->findText(QStringLiteral("dorian")));
    key->setCurrentIndex(key->findText(QStringLiteral("D")));
    WithVoiceDialog(h.window.get(), [](VoiceDialog* dialog) {
        SetSound(dialog, kRed, {41, 90, false, true});
        SetSound(dialog, kBlue, {0, -1, true, false});
        // Green is set last so that it is the colour shown when the name is typed below; a
        // SetSound for another colour in between would give that one the flute.
        SetSound(dialog, kGreen, {0, -1, false, false});
        // Typed by (a part of) its name: flute is 74.
        dialog->findChild<QComboBox*>(QStringLiteral("VoiceInstrumentComboBox"))
            ->setEditText(QStringLiteral("flute"));
        dialog->accept();
    });
    h.Find<QPushButton>("NoteSoundButton")->click();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    h.Next();  // Finish
    QVERIFY(h.output.Texts().empty());
    QVERIFY(!h.window->isVisible());
    // Builds the same choices in the option's syntax: number, v with the volume, then hold, joined
    // by colons, with commas between tracks. Red's {41, 90, false, true} becomes ":41:v90:hold",
    // while blue's volume of -1 gives no v part. The letters come from the harness, as they depend
    // on the order of the colours.
    const std::string voices = std::string(1, h.LetterOf(kRed)) + ":41:v90:hold," +
                               h.LetterOf(kBlue) + ":mute," + h.LetterOf(kGreen) + ":flute";
    const std::string batchMid = dir_.File("batch.mid");
    const test::ProgramResult batch =
        test::RunProgram({"-O", "30", "-k", "D-dorian", "-i", voices, "-o", batchMid, pic});
    QCOMPARE(batch.status, 0);
    QCOMPARE(test::ReadFile(mid), test::ReadFile(batchMid));
    // Play reads the same music choices as Finish: those the options make.
    Harness options;
    // This harness only reads the options and opens no window; its state is the reference for what
    // the walk through the pages left in the other one.
    QVERIFY(options.CommandLine({"-O", "30", "-k", "D-dorian", "-i", voices, pic}));
    QCOMPARE(h.state.Music, options.state.Music);
    // Not the file of no choices.
    const test::ProgramResult plain =
        test::RunProgram({"-O", "30", "-o", dir_.File("plain.mid"), pic});
    QCOMPARE(plain.status, 0);
    // The two files would also be equal if both ways dropped the choices; this check rules that
    // out.
    QVERIFY(test::ReadFile(mid) != test::ReadFile(dir_.File("plain.mid")));

    // A cancelled dialog changes nothing; the colour page's button and a double click open it on
    // the colour selected there.
    Harness again;
    QVERIFY(again.CommandLine(
        {"-W", "-T", "-o", dir_.File("again.mid"), WritePicture(dir_, "again.bmp")}));
    again.Open();
    again.WalkTo("TransparentColorPage");
    auto* list = again.Find<QListWidget>("TransparentColorListBox");
    list->setCurrentRow(2);
    // The list keeps each item's colour as a number under Qt::UserRole.
    const auto selected = static_cast<Colour>(list->currentItem()->data(Qt::UserRole).toUInt());
    QString shownColour;
    WithVoiceDialog(again.window.get(), [&](VoiceDialog* dialog) {
        shownColour =
            dialog->findChild<QComboBox*>(QStringLiteral("VoiceColorComboBox"))->currentText();
        SetSound(dialog, selected, {20, 10, true, true});
        dialog->reject();
    });
    // The signal is emitted by hand in place of a mouse event. The dialog runs within this call,
    // so shownColour is set when it returns.
    emit list->itemDoubleClicked(list->currentItem());
    QVERIFY(shownColour.endsWith(ColourText(selected)));
    // An optional tells a dialog that never came up from one that showed the default choice.
    std::optional<TrackChoice> shown;
    WithVoiceDialog(again.window.get(), [&](VoiceDialog* dialog) {
        shown = ShownSound(dialog);
        dialog->reject();
    });
    again.Find<QPushButton>("ColorSoundButton")->click();
    QVERIFY(shown.has_value());
    // The values set before the reject above, {20, 10, true, true}, have to be gone.
    QCOMPARE(*shown, TrackChoice{});
}

void SoundTest::soundsAreRememberedPerPicture() {
    const std::string pic = WritePicture(dir_, "kept.bmp");
    const TrackChoice redSound{41, -1, false, true};
    {
        // The block ends this wizard's life before the next one opens, so what the second shows
        // can only come from the store.
        Harness h;
        QVERIFY(h.CommandLine({"-W", "-o", dir_.File("kept.mid"), pic}));
        h.Open();
        h.WalkTo("NoteTypePage");
        h.Find<QComboBox>("ScaleComboBox")->setCurrentIndex(5);  // minor
        // The keys are listed in semitones from C, so A is 9; the E given on a command line below
        // reaches the state as tonic 4 by the same count.
        h.Find<QComboBox>("KeyComboBox")->setCurrentIndex(9);    // A
        WithVoiceDialog(h.window.get(), [&](VoiceDialog* dialog) {
            SetSound(dialog, kRed, redSound);
            dialog->accept();
        });
        h.Find<QPushButton>("NoteSoundButton")->click();
        // Leaving the note page by Next writes its choices, so this step has to come before the
        // close.
        h.Next();
        QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
        h.window->close();  // closed without Finish: the choices are kept all the same
    }
    // The same picture again, by a path of another form.
    Harness h;
    const std::string samePath = dir_.path().string() + "/./kept.bmp";
    QVERIFY(h.CommandLine({"-W", "-o", dir_.File("kept.mid"), samePath}));
    h.Open();
    h.WalkTo("NoteTypePage");
    QCOMPARE(h.Find<QComboBox>("ScaleComboBox")->currentIndex(), 5);
    QCOMPARE(h.Find<QComboBox>("KeyComboBox")->currentIndex(), 9);
    // Filled inside the dialog and checked after it, because a check failing in the lambda would
    // return before the reject and leave the dialog open.
    std::vector<TrackChoice> shown;
    WithVoiceDialog(h.window.get(), [&](VoiceDialog* dialog) {
        auto* colours = dialog->findChild<QComboBox*>(QStringLiteral("VoiceColorComboBox"));
        for (const Colour colour : {kRed, kBlue}) {
            colours->setCurrentIndex(colours->findText(ColourText(colour), Qt::MatchEndsWith));
            shown.push_back(ShownSound(dialog));
        }
        dialog->reject();
    });
    h.Find<QPushButton>("NoteSoundButton")->click();
    QCOMPARE(shown.size(), std::size_t{2});
    QCOMPARE(shown[0], redSound);
    // Blue was never given a sound, so red's must not have spread to it.
    QCOMPARE(shown[1], TrackChoice{});
    h.Next();
    // Tracks are indexed by their letter, A being 0. The state holds the remembered sound only
    // after the Next above.
    QCOMPARE(h.state.Music.tracks[static_cast<std::size_t>(h.LetterOf(kRed) - 'A')], redSound);
    // The spaces on both sides make sure that the option and its value stand as words of their
    // own.
    QVERIFY(h.Find<QLineEdit>("CommandLineEdit")->text().contains(QStringLiteral(" -k A-minor ")));

    // The command line's choices come first; another picture has none of these.
    Harness given;
    // A key without a scale name gives scale 0, the major scale. The options replace what was
    // remembered and do not merge with it: red ends up muted, with neither its program 41 nor its
    // hold.
    QVERIFY(given.CommandLine({"-W", "-k", "E", "-i", "*:mute", "-o", dir_.File("k.mid"), pic}));
    given.Open();
    given.WalkTo("MusPathPage");
    QCOMPARE(given.state.Music.scale, 0);
    QCOMPARE(given.state.Music.tonic, 4);
    QCOMPARE(given.state.Music.tracks[static_cast<std::size_t>(given.LetterOf(kRed) - 'A')],
             (TrackChoice{0, -1, true, false}));
    // This file has the same pixels as the first, so equal content under another path must not
    // bring the choices back.
    Harness other;
    QVERIFY(other.CommandLine({"-W", "-o", dir_.File("o.mid"), WritePicture(dir_, "other.bmp")}));
    other.Open();
    other.WalkTo("MusPathPage");
    QCOMPARE(other.state.Music, MusicChoices{});
}

void SoundTest::storeIgnoresValuesThatDoNotRead() {
    // A settings file of its own, so the store functions are tested without the wizard and its
    // settings.
    QSettings settings(Q(dir_.File("store.conf")), QSettings::IniFormat);
    PictureSounds sounds;
    sounds.scaleChosen = true;
    sounds.scale = 11;
    sounds.tonic = 3;
    // Values at the edge: 128 is the highest instrument number, and volume 0 must not be read back
    // as no volume.
    sounds.colours[0x123456] = {128, 0, true, false};
    sounds.colours[0xABCDEF] = {0, -1, false, true};
    SavePictureSounds(settings, "/pics/a.bmp", sounds);
    QCOMPARE(LoadPictureSounds(settings, "/pics/a.bmp"), sounds);
    QCOMPARE(LoadPictureSounds(settings, "/pics/b.bmp"), PictureSounds{});
    // Saving again replaces: a colour without choices is gone.
    sounds.colours.erase(0xABCDEF);
    // Saving has to clear the picture's old entries first; writing only the colours present would
    // leave the erased one in the file.
    SavePictureSounds(settings, "/pics/a.bmp", sounds);
    QCOMPARE(LoadPictureSounds(settings, "/pics/a.bmp"), sounds);
    // Values edited by hand into what no choice is are left at their defaults.
    const QStringList groups = [&] {
        // The test does not know how a path becomes a group name, so it reads the name. There is
        // exactly one group: saving twice reuses it, and loading b.bmp made none.
        settings.beginGroup(QStringLiteral("pictures"));
        QStringList found = settings.childGroups();
        settings.endGroup();
        return found;
    }();
    QCOMPARE(groups.size(), 1);
    const QString group = QStringLiteral("pictures/") + groups[0];
    settings.setValue(group + QStringLiteral("/scale"), 99);
    // A colour's group is named with its bytes in reverse order: 0x123456 is stored as 563412.
    settings.setValue(group + QStringLiteral("/colours/563412/instrument"), 500);
    settings.setValue(group + QStringLiteral("/colours/563412/volume"), QStringLiteral("loud"));
    settings.setValue(group + QStringLiteral("/colours/nonsense/instrument"), 5);
    const PictureSounds read = LoadPictureSounds(settings, "/pics/a.bmp");
    // Each value is judged alone: the scale 99 falls back to 0 while the tonic beside it stays 3.
    QCOMPARE(read.scale, 0);
    QCOMPARE(read.tonic, 3);
    QCOMPARE(read.colours.size(), std::size_t{1});
    // Instrument 500 and volume "loud" fall back to 0 and -1, the valid mute stays, and the group
    // "nonsense" adds no colour.
    QCOMPARE(read.colours.at(0x123456), (TrackChoice{0, -1, true, false}));
}

void SoundTest::newControlsKeepToTheirEdges() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", "-T", WritePicture(dir_, "edges.bmp")}));
    h.Open();
    // The note page's row takes the widths its items need at the default size.
    h.WalkTo("NoteTypePage");
    // Taken at the default size as the reference for the checks after the resize.
    const QRect noteType = h.Find<QComboBox>("NoteTypeComboBox")->geometry();
    const QRect scale = h.Find<QComboBox>("ScaleComboBox")->geometry();
    const QRect key = h.Find<QComboBox>("KeyComboBox")->geometry();
    QCOMPARE(noteType.left(), 16);
    // QRect::right() is the last pixel inside, so the row ends just before x = 382.
    QCOMPARE(key.right(), 381);
    QVERIFY(noteType.right() < scale.left() && scale.right() < key.left());
    // Goes back to the first page, so the pages checked below are entered again at the new size.
    while (h.Page() != QStringLiteral("BitmapPathPage")) {
        h.Prev();
    }
    h.window->resize(520, 400);
    // The window system may apply a new size later, so this waits for it.
    QTRY_COMPARE(h.window->size(), QSize(520, 400));
    h.WalkTo("TransparentColorPage");
    QCOMPARE(h.Find<QPushButton>("ColorSoundButton")->geometry(), QRect(382, 8, 120, 30));
    h.WalkTo("NoteTypePage");
    QCOMPARE(h.Find<QComboBox>("NoteTypeComboBox")->geometry(), noteType);
    // The window is 120 pixels wider, and the scale's box takes all of it: the note type stays,
    // the scale grows by 120 and the key moves by 120. The key's last pixel goes from 381 to 501,
    // which is also where the 120 wide button at x = 382 ends.
    QCOMPARE(h.Find<QComboBox>("ScaleComboBox")->geometry(), scale.adjusted(0, 0, 120, 0));
    QCOMPARE(h.Find<QComboBox>("KeyComboBox")->geometry(), key.translated(120, 0));
    QCOMPARE(h.Find<QPushButton>("NoteSoundButton")->geometry(), QRect(382, 98, 120, 30));
    h.WalkTo("MusPathPage");
    // Along the page's bottom, below the picture and the score.
    QCOMPARE(h.Find<QLineEdit>("CommandLineEdit")->geometry(), QRect(16, 318, 406, 26));
    QCOMPARE(h.Find<QPushButton>("CopyCommandButton")->geometry(), QRect(428, 318, 74, 26));
}

void SoundTest::typedInstrumentsReadAsTheOptionReadsThem() {
    const ResStrs texts;
    // Each typed text with the instrument it must give: a number, or a name whatever its case and
    // with dashes for spaces. Empty text clears the choice to 0; text that is no instrument, such
    // as 129 or 0, leaves the 5 selected before.
    const std::pair<const char*, int> cases[] = {
        {"33", 33}, {"flute", 74}, {"Acoustic-Grand-Piano", 1}, {"violin", 41}, {"", 0}, {"zzz", 5},
        {"129", 5}, {"0", 5},
    };
    for (const auto& [typed, program] : cases) {
        // A new dialog for each case, so no typed text carries over. It is never shown; its
        // choices are read straight from it.
        VoiceDialog dialog(nullptr, texts, {{kRed, QStringLiteral("A")}}, {}, kRed);
        auto* box = dialog.findChild<QComboBox*>(QStringLiteral("VoiceInstrumentComboBox"));
        box->setCurrentIndex(5);  // listed: 5 Electric Piano 1
        box->setEditText(QString::fromLatin1(typed));
        const std::map<Colour, TrackChoice> choices = dialog.Choices();
        // A colour without any choice may be absent from the map, which counts as program 0.
        const int chosen = choices.count(kRed) ? choices.at(kRed).program : 0;
        QVERIFY2(chosen == program, typed);
    }
}

void SoundTest::offsetPageNamesTheRowsTheSoundBankCannotSound() {
    const std::string bank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(bank)) {
        // The expected rows depend on the range of this very bank, so no other can stand in for
        // it.
        QSKIP("/usr/share/sounds/sf2/TimGM6mb.sf2 is not installed (timgm6mb-soundfont)");
    }
    // White silent; red on the top row, blue and white below. Lowered by 10 steps the top row is
    // D8, above the bank's piano, which ends at C8, one step lower; the rows below are in its
    // range.
    const auto picture = [](const std::vector<std::string>& rows) {
        return test::MakeBmp24(3, 3,
                               test::PixelsFromRows(rows, "WRB", {test::kWhite, kRed, kBlue}));
    };
    const std::string pic = dir_.Write("gaps.bmp", picture({"RRR", "WBW", "BWB"}));
    Harness h;
    QVERIFY(h.CommandLine({"-W", "-T", "-c", "FFFFFF", "-O", "10", "-b", bank, pic}));
    h.Open();
    h.WalkTo("OffsetPage");
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    auto* info = h.Find<QLabel>("OffsetInfoLabel");
    auto* offset = h.Find<QSpinBox>("OffsetUpDown");
    // The line names the rows and the first offset that brings them into range: row 1 is D8 at
    // offset 10 and C8 at 11. The leading line break makes sure that it starts a line of its own.
    const QString gapLine = Q("\n" + FormatText(h.texts[Res::resoffsetbankgaps], {"1", "11"}));
    QVERIFY2(info->text().contains(gapLine), qPrintable(info->text()));
    // The picture below makes room for the lines.
    QVERIFY(h.Find<QWidget>("PreviewPanel")->y() > info->geometry().bottom());
    // Lines that say the bank lacks a sound begin alike.
    const std::string& gaps = h.texts[Res::resoffsetbankgaps];
    // The text before the first placeholder is the same whatever the numbers, so a check for its
    // absence also catches a line naming other rows.
    const QString lacks = Q(gaps.substr(0, gaps.find('%')));
    offset->setValue(11);
    QVERIFY2(!info->text().contains(lacks), qPrintable(info->text()));
    offset->setValue(10);
    QVERIFY(info->text().contains(gapLine));

    // The built-in sound lacks nothing; the bank chosen again does.
    auto* banks = h.Find<QComboBox>("SoundBankComboBox");
    const int chosen = banks->currentIndex();
    banks->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it.
    emit banks->activated(0);
    QVERIFY(!info->text().contains(lacks));
    banks->setCurrentIndex(chosen);
    emit banks->activated(chosen);
    QVERIFY(info->text().contains(gapLine));

    // Red muted in the sound dialog, then red silent: nothing plays the top row.
    h.Find<QPushButton>("PrevButton")->click();
    QCOMPARE(h.Page(), QStringLiteral("TransparentColorPage"));
    WithVoiceDialog(h.window.get(), [](VoiceDialog* dialog) {
        SetSound(dialog, kRed, {0, -1, true, false});
        dialog->accept();
    });
    h.Find<QPushButton>("ColorSoundButton")->click();
    h.Next();
    QVERIFY2(!info->text().contains(lacks), qPrintable(info->text()));
    h.Find<QPushButton>("PrevButton")->click();
    WithVoiceDialog(h.window.get(), [](VoiceDialog* dialog) {
        SetSound(dialog, kRed, {0, -1, false, false});
        dialog->accept();
    });
    h.Find<QPushButton>("ColorSoundButton")->click();
    h.Next();
    QVERIFY(info->text().contains(gapLine));
    h.Find<QPushButton>("PrevButton")->click();
    auto* list = h.Find<QListWidget>("TransparentColorListBox");
    // Selects the colour's row; the Next that follows makes it the silent one. A colour not in the
    // list would leave the selection as it was.
    const auto makeSilent = [list](Colour colour) {
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->data(Qt::UserRole).toUInt() == colour) {
                list->setCurrentRow(row);
            }
        }
    };
    makeSilent(kRed);
    h.Next();
    QVERIFY(!info->text().contains(lacks));
    h.Find<QPushButton>("PrevButton")->click();
    makeSilent(test::kWhite);
    h.Next();
    QVERIFY(info->text().contains(gapLine));

    // In D major the top rows at offset 11 are D8 and C#8.
    offset->setValue(11);
    QVERIFY(!info->text().contains(lacks));
    h.Next();
    h.Find<QComboBox>("KeyComboBox")->setCurrentText(QStringLiteral("D"));
    // Leaves the note page forward so that the new key is written; the two steps back then have to
    // show rows worked out for D major.
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    h.Find<QPushButton>("PrevButton")->click();
    h.Find<QPushButton>("PrevButton")->click();
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    QCOMPARE(offset->value(), 11);
    // Rows 1 and 2 are D8 and C#8, both above C8. Offset 12 would still leave C#8 on the top row,
    // and 13 brings it down to B7.
    QVERIFY2(
        info->text().contains(Q("\n" + FormatText(h.texts[Res::resoffsetbankgaps], {"1-2", "13"}))),
        qPrintable(info->text()));

    // The picture saved with red a row lower: its rows are found again.
    QSignalSpy reloaded(h.window.get(), &TPtnWizard::pictureReloaded);
    const std::string saved = dir_.Write("saving.tmp", picture({"WWW", "RRR", "BWB"}));
    // Renaming a finished file over the picture means that the wizard never reads one half
    // written. The spy is set up before this, so the signal cannot be missed.
    QVERIFY(std::rename(saved.c_str(), pic.c_str()) == 0);
    QVERIFY(reloaded.wait(5000));
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    // At offset 11 row 2 is C#8, and one step more makes it B7, hence 12. Row 1 is now all white,
    // which is silent, and so is not named.
    QVERIFY2(
        info->text().contains(Q("\n" + FormatText(h.texts[Res::resoffsetbankgaps], {"2", "12"}))),
        qPrintable(info->text()));
}

// The Sound dialog's choices are heard as soon as it closes, before the note page's Next writes
// them: Play on the colour page plays them, and playing music takes them up at once.
void SoundTest::playHearsTheDialogsSoundsAtOnce() {
    // Declared before the harness, so it is destroyed after it and the pointer stays valid for as
    // long as the wizard may play.
    FakePlayer player;
    Harness h;
    h.player = &player;
    QVERIFY(
        h.CommandLine({"-W", "-T", "-o", dir_.File("heard.mid"), WritePicture(dir_, "heard.bmp")}));
    h.Open();
    h.WalkTo("TransparentColorPage");
    // The button may become enabled only after some events have run, hence the wait.
    QTRY_VERIFY(h.Button("PlayButton")->isEnabled());
    // Finds what the player was last given for a colour. The colours are put in track order first,
    // as the position in NoteColours is the track number. A colour without a track ends the
    // program, since there is no sound to return.
    const auto soundOf = [&h, &player](Colour colour) {
        OrderNoteColours(h.state);
        for (int t = 0; t < h.state.NoteColourCount; ++t) {
            if (h.state.NoteColours[static_cast<std::size_t>(t)] == colour) {
                return player.notes->Sounds().Track(t);
            }
        }
        qFatal("colour %06x plays on no track", static_cast<unsigned>(colour));
    };
    h.Button("PlayButton")->click();
    QCOMPARE(player.plays, 1);
    QCOMPARE(soundOf(kRed).program, -1);
    WithVoiceDialog(h.window.get(), [](VoiceDialog* dialog) {
        SetSound(dialog, kRed, {74, 90, false, true});
        SetSound(dialog, kBlue, {0, -1, true, false});
        dialog->accept();
    });
    h.Find<QPushButton>("ColorSoundButton")->click();
    // The count rises from 1 to 2 without a press of Play: accepting the dialog alone starts the
    // music again with the new sounds.
    QCOMPARE(player.plays, 2);
    QVERIFY(h.window->IsPlaying());
    const TrackSound red = soundOf(kRed);
    // Choices count instruments from 1 and the player's sounds from 0, so 74 arrives as 73, and
    // the missing choice 0 showed above as -1.
    QCOMPARE(red.program, 73);  // the flute
    QCOMPARE(red.volume, 90);
    QVERIFY(red.hold);
    QVERIFY(soundOf(kBlue).mute);
    // A dialog left by Cancel changes nothing that plays.
    WithVoiceDialog(h.window.get(), [](VoiceDialog* dialog) {
        SetSound(dialog, kRed, {1, 10, true, false});
        dialog->reject();
    });
    h.Find<QPushButton>("ColorSoundButton")->click();
    QCOMPARE(player.plays, 2);
    // Stopped and played again: still the dialog's sounds, while the state keeps its own until
    // the note page's Next.
    h.Button("PlayButton")->click();
    h.Button("PlayButton")->click();
    QCOMPARE(player.plays, 3);
    QCOMPARE(soundOf(kRed).program, 73);
    QVERIFY(h.state.Music.tracks == (std::array<TrackChoice, 16>{}));
}

void SoundTest::drumsFromTheDialogShowOnThePagesAndPlayAsTheOptionDoes() {
    const std::string pic = WritePicture(dir_, "drums.bmp");
    const std::string mid = dir_.File("drums.mid");
    Harness h;
    QVERIFY(h.CommandLine({"-W", "-T", "-o", mid, pic}));
    h.Open();
    h.WalkTo("TransparentColorPage");
    WithVoiceDialog(h.window.get(), [&](VoiceDialog* dialog) {
        auto* box = dialog->findChild<QComboBox*>(QStringLiteral("VoiceInstrumentComboBox"));
        // Drums are the last entry of the list, after the instruments, so the index below is taken
        // from the count.
        QCOMPARE(box->itemText(box->count() - 1), Q(h.texts[Res::resvoicedrums]));
        SetSound(dialog, kRed, {box->count() - 1, 80, false, true});
        // Typed as the option takes it.
        SetSound(dialog, kBlue, {});
        box->setEditText(QStringLiteral("Drums"));
        dialog->accept();
    });
    h.Find<QPushButton>("ColorSoundButton")->click();
    // The legend says which tracks play drums.
    auto* list = h.Find<QListWidget>("TransparentColorListBox");
    QStringList legend;
    for (int i = 0; i < list->count(); ++i) {
        legend << list->item(i)->data(Qt::UserRole + 1).toString();
    }
    // Two entries, red and blue; green has no drums and must not be marked.
    QCOMPARE(legend.filter(QStringLiteral(", drums")).size(), 2);
    // The offset page names each row's drum, from the bottom row up.
    h.WalkTo("OffsetPage");
    // Four names for the picture's four rows: the bottom row plays the bass drum and the top row
    // the open hi-hat.
    const QString drums =
        Q(FormatText(h.texts[Res::resoffsetdrumrows],
                     {"Bass Drum 1, Acoustic Snare, Closed Hi-Hat, Open Hi-Hat"}));
    QVERIFY2(h.Find<QLabel>("OffsetInfoLabel")->text().contains(drums),
             qPrintable(h.Find<QLabel>("OffsetInfoLabel")->text()));
    h.WalkTo("MusPathPage");
    const QString shown = h.Find<QLineEdit>("CommandLineEdit")->text();
    const std::string red = std::string(1, h.LetterOf(kRed)) + ":drums:v80:hold";
    const std::string blue = std::string(1, h.LetterOf(kBlue)) + ":drums";
    QVERIFY2(shown.contains(Q(red)) && shown.contains(Q(blue)), qPrintable(shown));
    h.Next();  // Finish
    QVERIFY(h.output.Texts().empty());
    // The same file as the options make, and the choices remembered for the picture.
    const std::string batchMid = dir_.File("batch.mid");
    // Uses the very voice texts just found in the line shown, so the options compared are those a
    // user would copy.
    const test::ProgramResult batch =
        test::RunProgram({"-T", "-i", red + "," + blue, "-o", batchMid, pic});
    QCOMPARE(batch.status, 0);
    QCOMPARE(test::ReadFile(mid), test::ReadFile(batchMid));
    // Opens the same store as the wizard, redirected by initTestCase.
    QSettings settings(QStringLiteral("pictone"), QStringLiteral("pictone"));
    const PictureSounds kept = LoadPictureSounds(settings, pic);
    QVERIFY(kept.colours.at(kRed).drums);
    // Drums are kept as a flag of their own, with program 0; the index of the list's last entry
    // must not end up stored as an instrument.
    QCOMPARE(kept.colours.at(kRed).program, 0);
    QVERIFY(kept.colours.at(kBlue).drums);
}

}  // namespace pictone

// Makes a QApplication, which the widgets need. As the class is declared in this source file, its
// generated moc code has to be included below it.
QTEST_MAIN(pictone::SoundTest)

#include "sound_test.moc"
