// The wizard on Qt's offscreen platform: what a picture reopened gets back of what it was given
// (the command line's options first, entries written before some settings were kept still
// read), clicks that do one thing each, and music that cannot be played shown on its page
// instead of failing when Play is pressed.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "bmp_writer.h"
#include "engine/converterstate.h"
#include "music/scale.h"
#include "platform/textformat.h"
#include "sound/soundbank.h"
#include "temp_dir.h"
#include "wizard/bitmapview.h"
#include "wizard/picturesettings.h"
#include "wizard/picturesounds.h"
#include "wizard/ptnwizard.h"
#include "wizard/spinner.h"
#include "wizard/voicedialog.h"
#include "wizard_harness.h"

namespace pictone {
namespace {

using test::FakePlayer;
using test::Harness;
using test::Q;
using test::TempDir;

constexpr Colour kRed = test::kRed;
constexpr Colour kGreen = test::kGreen;
constexpr Colour kBlue = test::kBlue;

// 8 × 4, red, green and blue on white; mirrored, its colours are met in another order.
std::string WritePicture(const TempDir& dir, const std::string& name, bool mirrored = false) {
    std::vector<std::string> rows = {"WRRRWBBW", "WWGGGWBW", "RRWWBBBW", "WGGGWWRR"};
    if (mirrored) {
        for (std::string& row : rows) {
            std::reverse(row.begin(), row.end());
        }
    }
    return dir.Write(
        name, test::MakeBmp24(
                  8, 4, test::PixelsFromRows(rows, "WRGB", {test::kWhite, kRed, kGreen, kBlue})));
}

int PaletteIndex(const ConverterState& state, Colour colour) {
    for (int i = 0; i < state.PaletteCount; ++i) {
        if (state.Palette[static_cast<std::size_t>(i)] == colour) {
            return i;
        }
    }
    return -1;
}

// The settings a picture can be given on the pages, one at a time.
enum class Given { SilentColour, Offset, NoteType, NoteLength, Tempo, ScaleAndKey, SoundBank };

// Gives the setting on the page it belongs to, when that page is shown.
void GiveOnPage(Harness& h, Given given) {
    const QString page = h.Page();
    if (given == Given::SilentColour && page == QStringLiteral("UseTransparentColorPage")) {
        h.Find<QCheckBox>("UseTransparentColorCheckBox")->setChecked(true);
    } else if (given == Given::SilentColour && page == QStringLiteral("TransparentColorPage")) {
        h.Find<QListWidget>("TransparentColorListBox")->setCurrentRow(PaletteIndex(h.state, kBlue));
    } else if (given == Given::Offset && page == QStringLiteral("OffsetPage")) {
        h.Find<Spinner>("OffsetUpDown")->setValue(7);
    } else if (given == Given::SoundBank && page == QStringLiteral("BitmapPathPage")) {
        // The first bank found after built-in.
        auto* banks = h.Find<QComboBox>("SoundBankComboBox");
        QVERIFY(banks->count() > 1);
        banks->setCurrentIndex(1);
        emit banks->activated(1);
    } else if (page == QStringLiteral("NoteTypePage")) {
        if (given == Given::NoteType) {
            h.Find<QComboBox>("NoteTypeComboBox")->setCurrentIndex(2);
        } else if (given == Given::NoteLength) {
            h.Find<QLineEdit>("NoteLengthEdit")->setText(QStringLiteral("8."));
        } else if (given == Given::Tempo) {
            h.Find<Spinner>("TempoUpDown")->setValue(90);
        } else if (given == Given::ScaleAndKey) {
            h.Find<QComboBox>("ScaleComboBox")->setCurrentIndex(5);  // minor
            h.Find<QComboBox>("KeyComboBox")->setCurrentIndex(2);    // D
        }
    }
}

// What the page of the setting shows of it, walking there.
QString Shown(Harness& h, Given given) {
    switch (given) {
        case Given::SilentColour: {
            h.Next();
            if (!h.Find<QCheckBox>("UseTransparentColorCheckBox")->isChecked()) {
                return QStringLiteral("no silent colour");
            }
            h.Next();
            QListWidgetItem* item = h.Find<QListWidget>("TransparentColorListBox")->currentItem();
            return item == nullptr ? QString() : item->text();
        }
        case Given::Offset:
            h.WalkTo("OffsetPage");
            return h.Find<QLineEdit>("OffsetEdit")->text();
        case Given::SoundBank:
            return QString::number(h.Find<QComboBox>("SoundBankComboBox")->currentIndex());
        default:
            break;
    }
    h.WalkTo("NoteTypePage");
    switch (given) {
        case Given::NoteType:
            return QString::number(h.Find<QComboBox>("NoteTypeComboBox")->currentIndex());
        case Given::NoteLength:
            return h.Find<QLineEdit>("NoteLengthEdit")->text();
        case Given::Tempo:
            return h.Find<QLineEdit>("TempoEdit")->text();
        default:
            return h.Find<QComboBox>("ScaleComboBox")->currentText() + QLatin1Char(' ') +
                   h.Find<QComboBox>("KeyComboBox")->currentText();
    }
}

// Acts on the next sound dialog once it is up.
void WithVoiceDialog(QObject* context, std::function<void(VoiceDialog*)> act) {
    QTimer::singleShot(0, context, [act] {
        auto* dialog = qobject_cast<VoiceDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        act(dialog);
    });
}

// The centre of pixel (x, y) of the preview, in the image's own coordinates.
QPoint PixelCentre(const BitmapView* image, int x, int y) {
    return QPoint(x * image->Zoom() + image->Zoom() / 2, y * image->Zoom() + image->Zoom() / 2);
}

}  // namespace

class RememberTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void reopenedPictureGetsBackWhatItWasGiven_data();
    void reopenedPictureGetsBackWhatItWasGiven();
    void commandLineComesBeforeWhatIsRemembered();
    void entryOfOnlyScaleAndSoundsStillReads();
    void doubleClickOpensTheSoundAndKeepsTheSilentColour();
    void colourPageClickPicksWithoutSeeking();
    void whatCannotBePlayedIsShownOnItsPage_data();
    void whatCannotBePlayedIsShownOnItsPage();

  private:
    TempDir dir_;
    TempDir config_;
};

void RememberTest::initTestCase() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(config_.path()));
}

void RememberTest::init() {
    QSettings(QStringLiteral("pictone"), QStringLiteral("pictone")).clear();
}

void RememberTest::reopenedPictureGetsBackWhatItWasGiven_data() {
    QTest::addColumn<int>("givenRow");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("silent colour, by its value")
        << static_cast<int>(Given::SilentColour) << "no silent colour" << ColourText(kBlue);
    QTest::newRow("top offset") << static_cast<int>(Given::Offset) << "0"
                                << "7";
    QTest::newRow("note type") << static_cast<int>(Given::NoteType) << "1"
                               << "2";
    QTest::newRow("note length") << static_cast<int>(Given::NoteLength) << "32"
                                 << "8.";
    QTest::newRow("tempo") << static_cast<int>(Given::Tempo) << "125"
                           << "90";
    QTest::newRow("scale and key") << static_cast<int>(Given::ScaleAndKey) << "major C"
                                   << "minor D";
    QTest::newRow("sound bank") << static_cast<int>(Given::SoundBank) << "0"
                                << "1";
}

void RememberTest::reopenedPictureGetsBackWhatItWasGiven() {
    QFETCH(int, givenRow);
    const auto given = static_cast<Given>(givenRow);
    QFETCH(QString, before);
    QFETCH(QString, after);
    if (given == Given::SoundBank && FindSoundBanks(SoundBankFolders()).empty()) {
        QSKIP("no sound bank is installed (such as timgm6mb-soundfont)");
    }
    const std::string pic = WritePicture(dir_, "given.bmp");
    {
        Harness h;
        QVERIFY(h.CommandLine({"-W", pic}));
        h.Open();
        QCOMPARE(Shown(h, given), before);
        h.window.reset();
    }
    {
        // Given on its page and left by Next; the window closed without Finish.
        Harness h;
        QVERIFY(h.CommandLine({"-W", pic}));
        h.Open();
        for (int i = 0; i < 8 && h.Page() != QStringLiteral("MusPathPage"); ++i) {
            GiveOnPage(h, given);
            h.Next();
        }
        QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
        h.window->close();
    }
    // The next window's own choice of bank is built-in: the picture's bank is its own.
    QSettings(QStringLiteral("pictone"), QStringLiteral("pictone"))
        .setValue(QStringLiteral("sound/bank"), QString());
    // Edited in between: its colours are met in another order, the silent one at another place.
    WritePicture(dir_, "given.bmp", true);
    Harness h;
    QVERIFY(h.CommandLine({"-W", pic}));
    h.Open();
    if (given == Given::SilentColour) {
        // Blue was the fourth colour met and is the third now.
        QCOMPARE(h.state.TransparentIndex, 2);
        QCOMPARE(h.state.Palette[2], kBlue);
    }
    QCOMPARE(Shown(h, given), after);
    QVERIFY(h.Messages().empty());
}

void RememberTest::commandLineComesBeforeWhatIsRemembered() {
    const std::string pic = WritePicture(dir_, "first.bmp");
    {
        Harness h;
        QVERIFY(h.CommandLine({"-W", pic}));
        h.Open();
        h.WalkTo("OffsetPage");
        h.Find<Spinner>("OffsetUpDown")->setValue(7);
        h.Next();
        h.Find<Spinner>("TempoUpDown")->setValue(90);
        h.Find<QComboBox>("NoteTypeComboBox")->setCurrentIndex(2);
        h.Find<QComboBox>("ScaleComboBox")->setCurrentIndex(5);
        h.Next();
        QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    }
    // The options given win; what they leave out comes back.
    Harness h;
    QVERIFY(h.CommandLine({"-W", "-p", "200", "-O", "3", "-k", "E", pic}));
    h.Open();
    h.WalkTo("OffsetPage");
    QCOMPARE(h.Find<QLineEdit>("OffsetEdit")->text(), QStringLiteral("3"));
    h.Next();
    QCOMPARE(h.Find<QLineEdit>("TempoEdit")->text(), QStringLiteral("200"));
    QCOMPARE(h.Find<QComboBox>("NoteTypeComboBox")->currentIndex(), 2);
    QCOMPARE(h.Find<QComboBox>("ScaleComboBox")->currentIndex(), 0);
    QCOMPARE(h.Find<QComboBox>("KeyComboBox")->currentIndex(), 4);

    // Another picture of the same run opened in the window: the options still come first.
    Harness other;
    const std::string second = WritePicture(dir_, "second.bmp");
    {
        Harness giving;
        QVERIFY(giving.CommandLine({"-W", second}));
        giving.Open();
        giving.WalkTo("NoteTypePage");
        giving.Find<Spinner>("TempoUpDown")->setValue(60);
        giving.Find<QLineEdit>("NoteLengthEdit")->setText(QStringLiteral("16"));
        giving.Next();
    }
    QVERIFY(other.CommandLine({"-W", "-p", "200", pic}));
    other.Open();
    other.answers.push_back(Q(second));
    other.Button("BrowsBitmapPathButton")->click();
    other.WalkTo("NoteTypePage");
    QCOMPARE(other.Find<QLineEdit>("TempoEdit")->text(), QStringLiteral("200"));
    QCOMPARE(other.Find<QLineEdit>("NoteLengthEdit")->text(), QStringLiteral("16"));
}

void RememberTest::entryOfOnlyScaleAndSoundsStillReads() {
    const std::string pic = WritePicture(dir_, "old.bmp");
    {
        // An entry as it was written before the pages' other settings were kept.
        QSettings settings(QStringLiteral("pictone"), QStringLiteral("pictone"));
        settings.beginGroup(PictureGroup(pic));
        settings.setValue(QStringLiteral("path"), Q(pic));
        settings.setValue(QStringLiteral("scale"), 5);
        settings.setValue(QStringLiteral("key"), 9);
        settings.setValue(QStringLiteral("colours/FF0000/instrument"), 41);
        settings.setValue(QStringLiteral("colours/FF0000/volume"), -1);
        settings.setValue(QStringLiteral("colours/FF0000/mute"), false);
        settings.setValue(QStringLiteral("colours/FF0000/hold"), true);
        // Values edited by hand into what no setting is are left out.
        settings.setValue(QStringLiteral("tempo"), QStringLiteral("fast"));
        settings.setValue(QStringLiteral("offset"), 80);
        settings.setValue(QStringLiteral("silentColour"), QStringLiteral("blue"));
        settings.endGroup();
    }
    {
        QSettings settings(QStringLiteral("pictone"), QStringLiteral("pictone"));
        QCOMPARE(LoadPictureSettings(settings, pic), PictureSettings{});
    }
    Harness h;
    QVERIFY(h.CommandLine({"-W", pic}));
    h.Open();
    h.WalkTo("NoteTypePage");
    QCOMPARE(h.Find<QComboBox>("ScaleComboBox")->currentIndex(), 5);
    QCOMPARE(h.Find<QComboBox>("KeyComboBox")->currentIndex(), 9);
    QCOMPARE(h.Find<QLineEdit>("TempoEdit")->text(), QStringLiteral("125"));
    QCOMPARE(h.state.TopOffset, 0);
    QCOMPARE(h.state.UseTransparentColour, false);
    h.Next();
    QCOMPARE(h.state.Music.tracks[static_cast<std::size_t>(h.LetterOf(kRed) - 'A')],
             (TrackChoice{41, -1, false, true}));
    // Written again, it keeps the sounds and gains the rest.
    QSettings settings(QStringLiteral("pictone"), QStringLiteral("pictone"));
    const PictureSettings now = LoadPictureSettings(settings, pic);
    QCOMPARE(now.tempo, std::optional<int>(125));
    QCOMPARE(now.useTransparent, std::optional<bool>(false));
    QCOMPARE(LoadPictureSounds(settings, pic).colours.at(kRed), (TrackChoice{41, -1, false, true}));
}

void RememberTest::doubleClickOpensTheSoundAndKeepsTheSilentColour() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", "-T", "-c", "FFFFFF", WritePicture(dir_, "double.bmp")}));
    h.Open();
    h.WalkTo("TransparentColorPage");
    auto* list = h.Find<QListWidget>("TransparentColorListBox");
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(list->toolTip().contains(QStringLiteral("Double-click")));
    const int blue = PaletteIndex(h.state, kBlue);
    const QPoint at = list->visualItemRect(list->item(blue)).center();

    // As the platform delivers one (press, release, press, double click, release), and without
    // the second press.
    for (const bool secondPress : {true, false}) {
        QString opened;
        WithVoiceDialog(h.window.get(), [&](VoiceDialog* dialog) {
            opened =
                dialog->findChild<QComboBox*>(QStringLiteral("VoiceColorComboBox"))->currentText();
            dialog->reject();
        });
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        if (secondPress) {
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        }
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(opened.endsWith(ColourText(kBlue)));
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(h.Find<BitmapView>("PreviewImage")->SilentColour(), test::kWhite);
    }

    // A single click chooses the silent colour.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(list->currentRow(), blue);
    h.Next();
    QCOMPARE(h.state.TransparentIndex, blue);
}

void RememberTest::colourPageClickPicksWithoutSeeking() {
    FakePlayer player;
    Harness h;
    h.player = &player;
    QVERIFY(h.CommandLine({"-W", "-T", "-c", "FFFFFF", WritePicture(dir_, "click.bmp")}));
    h.Open();
    auto* image = h.Find<BitmapView>("PreviewImage");
    h.WalkTo("TransparentColorPage");
    QCOMPARE(image->toolTip().section(QLatin1Char('\n'), 0, 0),
             Q(h.texts[Res::restransparentcolorpreviewhint]));
    // Column 5 of the top row is blue.
    QTest::mouseClick(image, Qt::LeftButton, {}, PixelCentre(image, 5, 0));
    QCOMPARE(h.Find<QListWidget>("TransparentColorListBox")->currentRow(),
             PaletteIndex(h.state, kBlue));
    QCOMPARE(h.window->PlayTransport().Column(), std::int64_t{0});
    QCOMPARE(image->Playhead(), std::int64_t{0});

    // On the next page a click moves the playhead and changes no colour.
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    QCOMPARE(image->toolTip().section(QLatin1Char('\n'), 0, 0),
             Q(h.texts[Res::respreviewplayhint]));
    QTest::mouseClick(image, Qt::LeftButton, {}, PixelCentre(image, 2, 1));
    QCOMPARE(h.window->PlayTransport().Column(), std::int64_t{2});
    QCOMPARE(h.state.TransparentIndex, PaletteIndex(h.state, kBlue));
}

void RememberTest::whatCannotBePlayedIsShownOnItsPage_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("line");        // the status line and the note page's line
    QTest::addColumn<QString>("offsetLine");  // the offset page's line, when it is shown
    QTest::addColumn<QString>("fixedBy");     // the note length typed, or the offset set
    QTest::newRow("a note length that cannot be played")
        << QStringList{"-l", "x"} << 4 << "Play needs a note length such as 32 or 16."
        << ""
        << "length 16";
    QTest::newRow("rows above the keys in the scale")
        << QStringList{"-k", "minor-pentatonic"} << 4
        << "Play needs a top offset of 11 in C-minor-pentatonic."
        << "In the scale C-minor-pentatonic some rows of the picture fall outside the MIDI keys 0 "
           "to 127: a top offset of 11 fits."
        << "offset 11";
    QTest::newRow("rows outside the keys at every offset")
        << QStringList{"-k", "minor-pentatonic"} << 75
        << "Play needs a scale with more steps than C-minor-pentatonic."
        << ""
        << "scale major";
}

void RememberTest::whatCannotBePlayedIsShownOnItsPage() {
    QFETCH(QStringList, options);
    QFETCH(int, height);
    QFETCH(QString, line);
    QFETCH(QString, offsetLine);
    QFETCH(QString, fixedBy);
    std::vector<Colour> pixels(static_cast<std::size_t>(6 * height), test::kWhite);
    pixels[1] = kRed;
    const std::string pic = dir_.Write("play.bmp", test::MakeBmp24(6, height, pixels));
    FakePlayer player;
    Harness h;
    h.player = &player;
    std::vector<std::string> args = {"-W"};
    for (const QString& option : options) {
        args.push_back(option.toStdString());
    }
    args.push_back(pic);
    QVERIFY(h.CommandLine(args));
    h.Open();

    // Every page with Play: disabled, and the line says what to change; Space plays nothing.
    auto* play = h.Button("PlayButton");
    auto* status = h.Find<QLabel>("PreviewStatusLabel");
    QVERIFY(!play->isEnabled());
    QCOMPARE(status->text(), line);
    QCOMPARE(play->toolTip(), line);
    QTest::keyClick(h.window.get(), Qt::Key_Space);
    QCOMPARE(player.plays, 0);
    if (!offsetLine.isEmpty()) {
        h.WalkTo("OffsetPage");
        QVERIFY(!play->isEnabled());
        QVERIFY(h.Find<QLabel>("OffsetInfoLabel")->text().startsWith(offsetLine));
        if (fixedBy.startsWith(QStringLiteral("offset "))) {
            // The offset it names makes the music playable at once.
            h.Find<Spinner>("OffsetUpDown")->setValue(fixedBy.mid(7).toInt());
            QVERIFY(play->isEnabled());
            QVERIFY(
                h.Find<QLabel>("OffsetInfoLabel")->text().startsWith(QStringLiteral("Top row")));
            // Playing, an offset that does not fit stops the music, with no word but its line.
            play->click();
            QVERIFY(h.window->IsPlaying());
            h.Find<Spinner>("OffsetUpDown")->setValue(0);
            QVERIFY(!h.window->IsPlaying());
            QVERIFY(!play->isEnabled());
            QVERIFY(h.Find<QLabel>("OffsetInfoLabel")->text().startsWith(offsetLine));
            h.Find<Spinner>("OffsetUpDown")->setValue(fixedBy.mid(7).toInt());
            h.Next();
            QCOMPARE(h.Page(), QStringLiteral("NoteTypePage"));
            QCOMPARE(h.Find<QLabel>("NotePlayLabel")->text(), QString());
            QVERIFY(h.Messages().empty());
            return;
        }
    }
    h.WalkTo("NoteTypePage");
    auto* noteLine = h.Find<QLabel>("NotePlayLabel");
    QCOMPARE(noteLine->text(), line);
    QVERIFY(noteLine->isVisible());
    if (fixedBy.startsWith(QStringLiteral("length "))) {
        h.Find<QLineEdit>("NoteLengthEdit")->setText(fixedBy.mid(7));
    } else {
        h.Find<QComboBox>("ScaleComboBox")->setCurrentIndex(0);
    }
    QCOMPARE(noteLine->text(), QString());
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    QVERIFY(play->isEnabled());
    QCOMPARE(status->text(), QString());
    play->click();
    QCOMPARE(player.plays, 1);
    QVERIFY(h.Messages().empty());
}

}  // namespace pictone

QTEST_MAIN(pictone::RememberTest)
#include "remember_test.moc"
