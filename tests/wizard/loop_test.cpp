// The wizard's loop: a selection of columns made on the preview with Shift, L and Shift+L to loop
// the piece or the selection, Escape clearing the selection first, what Play plays over the
// wraps, and the loop offered by the last page's files.
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "engine/converterstate.h"
#include "music/walknotes.h"
#include "platform/textformat.h"
#include "res/translations.h"
#include "run_program.h"
#include "sound/bankrenderer.h"
#include "sound/samplesource.h"
#include "temp_dir.h"
#include "textfit.h"
#include "wizard/bitmapview.h"
#include "wizard/ptnwizard.h"
#include "wizard/spinner.h"
#include "wizard/transport.h"
#include "wizard_harness.h"

namespace pictone {

using test::FakePlayer;
using test::Harness;
using test::Q;
using test::TempDir;

namespace {

// A picture of three colours, width × 4: the first colour in long runs that cross any range's
// ends (held with -H), the others in a pattern that differs from column to column.
std::string WritePicture(const TempDir& dir, const std::string& name, int width) {
    std::vector<Colour> pixels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool run = y == 0 && x % 7 != 6;
            pixels.push_back(run ? 0xE0E0E0 : (x * 3 + y) % 4 == 0 ? 0x808080 : 0x202020);
        }
    }
    return dir.Write(name, test::MakeBmp24(width, 4, pixels));
}

// The harness playing on `player`, on the bitmap page of `picture`, with `args` before it.
void Open(Harness& h, FakePlayer& player, const std::string& picture,
          std::vector<std::string> args = {}) {
    h.player = &player;
    args.insert(args.begin(), "-W");
    args.push_back(picture);
    QVERIFY(h.CommandLine(args));
    h.Open();
    QTRY_VERIFY(h.Button("PlayButton")->isEnabled());
}

QPoint ColumnPoint(const BitmapView* image, std::int64_t column) {
    return QPoint(static_cast<int>(column) * image->Zoom() + image->Zoom() / 2, 1);
}

void Click(BitmapView* image, std::int64_t column, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(image, Qt::LeftButton, modifiers, ColumnPoint(image, column));
}

void ShiftDrag(BitmapView* image, std::int64_t from, std::int64_t to) {
    QTest::mousePress(image, Qt::LeftButton, Qt::ShiftModifier, ColumnPoint(image, from));
    QMouseEvent move(QEvent::MouseMove, ColumnPoint(image, to),
                     image->mapToGlobal(ColumnPoint(image, to)), Qt::NoButton, Qt::LeftButton,
                     Qt::ShiftModifier);
    QApplication::sendEvent(image, &move);
    QTest::mouseRelease(image, Qt::LeftButton, Qt::ShiftModifier, ColumnPoint(image, to));
}

// The selection the preview draws, as "first-last", "" for none.
QString Band(const BitmapView* image) {
    if (image->SelectionFirst() < 0) {
        return QString();
    }
    return QString::number(image->SelectionFirst()) + QLatin1Char('-') +
           QString::number(image->SelectionLast());
}

// The samples the notes given to the player make from where it starts, `columns` of them.
std::vector<std::int16_t> Rendered(FakePlayer& player, std::int64_t columns) {
    const std::unique_ptr<SampleSource> source =
        MakeSampleSource(*player.notes, player.timing, kSampleRate, "", player.startColumn);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(
        ColumnStartSample(player.timing, player.startColumn + columns, kSampleRate) -
        source->Position()));
    source->Render(samples);
    return samples;
}

}  // namespace

class LoopTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void playOverThreeWrapsSoundsTheBatchRangeThreeTimes_data();
    void playOverThreeWrapsSoundsTheBatchRangeThreeTimes();
    void shiftClickDragAndArrowsSelectColumns_data();
    void shiftClickDragAndArrowsSelectColumns();
    void theLoopStaysThroughSeekStopPlayAndSettings();
    void reloadKeepsTheLoopClampedToANarrowerPicture();
    void escapeClearsTheSelectionBeforeItCancels();
    void lastPageOffersTheLoopWithARepeatCount();
    void theLoopsTextsFitInEveryLanguage_data();
    void theLoopsTextsFitInEveryLanguage();

  private:
    TempDir dir_;
    TempDir config_;
};

void LoopTest::initTestCase() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(config_.path()));
}

void LoopTest::init() {
    QSettings(QStringLiteral("pictone"), QStringLiteral("pictone")).clear();
}

// Columns 3 to 6 selected and looped with Shift+L: from a playhead inside the loop and from the
// loop's start, three passes of what Play is given are, sample for sample, the WAV file of the
// batch run with -C 3-6 -r 3 (held notes struck again at each wrap, releases ringing across).
void LoopTest::playOverThreeWrapsSoundsTheBatchRangeThreeTimes_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("held notes") << QStringList{"-H", "-l", "16", "-p", "200"};
    QTest::newRow("struck notes, a silent colour") << QStringList{"-T", "-l", "8", "-p", "225"};
}

void LoopTest::playOverThreeWrapsSoundsTheBatchRangeThreeTimes() {
    QFETCH(QStringList, options);
    std::vector<std::string> args;
    for (const QString& option : options) {
        args.push_back(option.toStdString());
    }
    FakePlayer player;
    Harness h;
    const std::string pic = WritePicture(dir_, "wraps.bmp", 10);
    Open(h, player, pic, args);
    auto* image = h.Find<BitmapView>("PreviewImage");
    Click(image, 3);
    Click(image, 6, Qt::ShiftModifier);
    QCOMPARE(Band(image), QStringLiteral("3-6"));
    QTest::keyClick(h.Find<QWidget>("PreviewPanel"), Qt::Key_L, Qt::ShiftModifier);
    QVERIFY(image->SelectionLooped());
    QVERIFY(h.Find<QLabel>("PlayTimeLabel")->text().endsWith(QStringLiteral(" ↻ 3–6")));
    h.Button("PlayButton")->click();
    QVERIFY(h.window->IsPlaying());
    QCOMPARE(player.startColumn, std::int64_t{0});
    QVERIFY(player.notes->Columns() > 1000000);

    args.insert(args.end(), {"-C", "3-6", "-r", "3", "-o", dir_.File("batch.wav"), pic});
    const test::ProgramResult batch = test::RunProgram(args);
    QCOMPARE(batch.status, 0);
    const std::string wav = test::ReadFile(dir_.File("batch.wav"));
    const std::vector<std::int16_t> heard = Rendered(player, 12);
    const std::string bytes(reinterpret_cast<const char*>(heard.data()), heard.size() * 2);
    QVERIFY(heard.size() > 1000);
    QVERIFY(wav.size() > 44 + bytes.size());
    QVERIFY(wav.compare(44, bytes.size(), bytes) == 0);

    // From column 5, the second column of the pass.
    Click(image, 5);
    QCOMPARE(player.startColumn, std::int64_t{2});
    QCOMPARE(player.notes->PictureColumn(2), std::int64_t{5});
    QVERIFY(h.Messages().empty());
}

void LoopTest::shiftClickDragAndArrowsSelectColumns_data() {
    QTest::addColumn<QString>("gestures");
    QTest::addColumn<QString>("band");
    QTest::addColumn<qint64>("playhead");
    // Gestures: "c5" click column 5, "s5" Shift+click, "d5-2" Shift+drag, "<" ">" "^" "$"
    // Shift+Left, Right, Home, End, "x" a plain Right.
    QTest::newRow("shift+click from the playhead") << "c2 s5"
                                                   << "2-5" << qint64{2};
    QTest::newRow("shift+click before it") << "c6 s1"
                                           << "1-6" << qint64{6};
    QTest::newRow("again from where it began") << "c2 s5 s0"
                                               << "0-2" << qint64{2};
    QTest::newRow("a click seeks and keeps it") << "c2 s5 c8"
                                                << "2-5" << qint64{8};
    QTest::newRow("drag right to left") << "c0 d7-4"
                                        << "4-7" << qint64{0};
    QTest::newRow("a drag starts anew") << "c0 s2 d5-8"
                                        << "5-8" << qint64{0};
    QTest::newRow("shift+right twice") << "c4 > >"
                                       << "4-6" << qint64{4};
    QTest::newRow("shift+left past the playhead") << "c4 > < < <"
                                                  << "2-4" << qint64{4};
    QTest::newRow("shift+home and end") << "c4 ^"
                                        << "0-4" << qint64{4};
    QTest::newRow("to the end") << "c4 ^ $"
                                << "4-9" << qint64{4};
    QTest::newRow("shift+left at the first column") << "c0 <"
                                                    << "0-0" << qint64{0};
    QTest::newRow("plain keys move the playhead only") << "c4 > x"
                                                       << "4-5" << qint64{5};
}

// One gesture at a time, as a table; on the colour page Shift+click selects and picks no colour.
void LoopTest::shiftClickDragAndArrowsSelectColumns() {
    QFETCH(QString, gestures);
    QFETCH(QString, band);
    QFETCH(qint64, playhead);
    FakePlayer player;
    Harness h;
    Open(h, player, WritePicture(dir_, "select.bmp", 10), {"-T"});
    auto* image = h.Find<BitmapView>("PreviewImage");
    auto* panel = h.Find<QWidget>("PreviewPanel");
    for (const QString& gesture : gestures.split(QLatin1Char(' '))) {
        const QChar kind = gesture.at(0);
        const QStringList columns = gesture.mid(1).split(QLatin1Char('-'));
        if (kind == QLatin1Char('c')) {
            Click(image, columns[0].toInt());
        } else if (kind == QLatin1Char('s')) {
            Click(image, columns[0].toInt(), Qt::ShiftModifier);
        } else if (kind == QLatin1Char('d')) {
            ShiftDrag(image, columns[0].toInt(), columns[1].toInt());
        } else {
            panel->setFocus();
            const Qt::Key key = kind == QLatin1Char('<')   ? Qt::Key_Left
                                : kind == QLatin1Char('^') ? Qt::Key_Home
                                : kind == QLatin1Char('$') ? Qt::Key_End
                                                           : Qt::Key_Right;
            QTest::keyClick(panel, key,
                            kind == QLatin1Char('x') ? Qt::NoModifier : Qt::ShiftModifier);
        }
    }
    QCOMPARE(Band(image), band);
    QCOMPARE(h.window->PlayTransport().Column(), playhead);
    QVERIFY(!image->SelectionLooped());
    QVERIFY(!player.playing);

    // Drawn as a band: the columns washed over, a solid line inside each end, the rest as it was.
    const QImage shot = image->grab().toImage();
    const int zoom = image->Zoom();
    const int first = static_cast<int>(image->SelectionFirst()) * zoom;
    const int end = static_cast<int>(image->SelectionLast() + 1) * zoom;
    QCOMPARE(shot.pixelColor(first, 2), QColor(0x1E, 0x5A, 0xC8));
    QCOMPARE(shot.pixelColor(end - 1, 2), QColor(0x1E, 0x5A, 0xC8));
    const QColor inside = shot.pixelColor(first + 3, image->height() - 2);
    const QImage plain = [&] {
        BitmapView bare;
        bare.SetZoom(zoom);
        bare.SetPicture(image->Picture());
        return bare.grab().toImage();
    }();
    QVERIFY(inside != plain.pixelColor(first + 3, image->height() - 2));
    if (image->SelectionLast() < 9) {
        QCOMPARE(shot.pixelColor(end + 1, image->height() - 2),
                 plain.pixelColor(end + 1, image->height() - 2));
    }

    // On the colour page a Shift+click selects and picks no colour.
    h.WalkTo("TransparentColorPage");
    QCOMPARE(h.Page(), QStringLiteral("TransparentColorPage"));
    auto* list = h.Find<QListWidget>("TransparentColorListBox");
    const int row = list->currentRow();
    Click(image, 8, Qt::ShiftModifier);
    QCOMPARE(list->currentRow(), row);
    QVERIFY(Band(image).endsWith(QStringLiteral("-8")));
}

// L loops the whole piece and Shift+L the selection; the loop stays through seeking (outside it
// the music starts at the loop's first column), Stop and Play and a change of a page's choice,
// and the playhead wraps with the sound.
void LoopTest::theLoopStaysThroughSeekStopPlayAndSettings() {
    FakePlayer player;
    Harness h;
    Open(h, player, WritePicture(dir_, "stays.bmp", 10));
    auto* image = h.Find<BitmapView>("PreviewImage");
    auto* panel = h.Find<QWidget>("PreviewPanel");
    auto* time = h.Find<QLabel>("PlayTimeLabel");
    Transport& transport = h.window->PlayTransport();
    panel->setFocus();
    // L, the whole piece: it wraps at the end instead of stopping.
    QTest::keyClick(panel, Qt::Key_L);
    QVERIFY(time->text().endsWith(QStringLiteral(" ↻ 0–9")));
    h.Button("PlayButton")->click();
    player.HearColumn(13);
    transport.Poll();
    QCOMPARE(transport.Column(), std::int64_t{3});
    QCOMPARE(image->Playhead(), std::int64_t{3});
    // Shift+L without a selection changes nothing; with one it loops the selection.
    QTest::keyClick(panel, Qt::Key_L, Qt::ShiftModifier);
    QVERIFY(time->text().endsWith(QStringLiteral(" ↻ 0–9")));
    Click(image, 6);
    Click(image, 8, Qt::ShiftModifier);
    QTest::keyClick(panel, Qt::Key_L, Qt::ShiftModifier);
    QVERIFY(time->text().endsWith(QStringLiteral(" ↻ 6–8")));
    QCOMPARE(time->toolTip(), Q(FormatText(h.texts[Res::resplaytimeloophint], {"6", "8", "0:01"})));
    QCOMPARE(player.startColumn, std::int64_t{0});
    QCOMPARE(player.notes->PictureColumn(0), std::int64_t{6});
    // The playhead wraps: the fourth column played is the loop's first again.
    for (const auto& [played, column] : {std::pair{1, 7}, {2, 8}, {3, 6}, {7, 7}}) {
        player.HearColumn(played);
        transport.Poll();
        QCOMPARE(transport.Column(), std::int64_t{column});
    }
    // The time line shows the time of the column heard in the picture.
    QVERIFY(time->text().startsWith(QStringLiteral("0:00 ↻ ")));
    // Seeking inside the loop plays from there; outside it, from the loop's start.
    Click(image, 7);
    QCOMPARE(player.startColumn, std::int64_t{1});
    Click(image, 2);
    QCOMPARE(player.startColumn, std::int64_t{0});
    QCOMPARE(transport.Column(), std::int64_t{6});
    QCOMPARE(image->Playhead(), std::int64_t{6});
    // Stop and Play: still the loop, from the column heard.
    player.HearColumn(5);
    transport.Poll();
    h.Button("PlayButton")->click();
    QVERIFY(!h.window->IsPlaying());
    QCOMPARE(transport.Column(), std::int64_t{8});
    h.Button("PlayButton")->click();
    QCOMPARE(player.startColumn, std::int64_t{2});
    QCOMPARE(player.notes->PictureColumn(1), std::int64_t{7});
    // Stopped, a seek outside the loop moves the playhead; Play starts at the loop's start.
    h.Button("PlayButton")->click();
    Click(image, 1);
    QCOMPARE(transport.Column(), std::int64_t{1});
    h.Button("PlayButton")->click();
    QCOMPARE(player.startColumn, std::int64_t{0});
    QCOMPARE(transport.Column(), std::int64_t{6});
    // Another offset on its page: the new music, still the loop (the page between stops it).
    h.WalkTo("OffsetPage");
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    h.Button("PlayButton")->click();
    QCOMPARE(player.startColumn, std::int64_t{0});
    const int plays = player.plays;
    auto* offset = h.Find<Spinner>("OffsetUpDown");
    offset->setValue(offset->value() + 1);
    QCOMPARE(player.plays, plays + 1);
    QCOMPARE(player.notes->PictureColumn(3), std::int64_t{6});
    QCOMPARE(Band(image), QStringLiteral("6-8"));
    QVERIFY(image->SelectionLooped());
    // L now loops the whole piece; L again plays it once to its end.
    QTest::keyClick(panel, Qt::Key_L);
    QVERIFY(!image->SelectionLooped());
    QVERIFY(time->text().endsWith(QStringLiteral(" ↻ 0–9")));
    QTest::keyClick(panel, Qt::Key_L);
    QVERIFY(!time->text().contains(QStringLiteral("↻")));
    QVERIFY(time->toolTip().isEmpty());
    QCOMPARE(player.notes->Columns(), std::int64_t{10});
    QCOMPARE(Band(image), QStringLiteral("6-8"));
    QVERIFY(h.window->IsPlaying());
}

// A loop of the selection stays through reload on save: a narrower picture keeps what is left of
// it, or its last column; playing goes on in it.
void LoopTest::reloadKeepsTheLoopClampedToANarrowerPicture() {
    FakePlayer player;
    Harness h;
    const std::string pic = WritePicture(dir_, "reload.bmp", 12);
    Open(h, player, pic);
    QSignalSpy reloaded(h.window.get(), &TPtnWizard::pictureReloaded);
    auto* image = h.Find<BitmapView>("PreviewImage");
    auto* time = h.Find<QLabel>("PlayTimeLabel");
    Click(image, 6);
    Click(image, 9, Qt::ShiftModifier);
    QTest::keyClick(h.Find<QWidget>("PreviewPanel"), Qt::Key_L, Qt::ShiftModifier);
    h.Button("PlayButton")->click();
    struct Case {
        int width;
        const char* band;
        std::int64_t firstPlayed;  // the picture column the loop starts at
    };
    for (const Case c : {Case{11, "6-9", 6}, Case{8, "6-7", 6}, Case{5, "4-4", 4}}) {
        const std::string temporary = dir_.File("saving.tmp");
        const std::string bytes = test::ReadFile(WritePicture(dir_, "next.bmp", c.width));
        dir_.Write("saving.tmp", bytes);
        QVERIFY(std::rename(temporary.c_str(), pic.c_str()) == 0);
        QVERIFY(reloaded.wait(5000));
        QCOMPARE(reloaded.takeFirst().at(0).toBool(), true);
        QCOMPARE(image->Picture().Width(), c.width);
        QCOMPARE(Band(image), QString::fromLatin1(c.band));
        QVERIFY(image->SelectionLooped());
        QVERIFY(h.window->IsPlaying());
        QCOMPARE(player.notes->PictureColumn(0), c.firstPlayed);
        const QString last = QString::fromLatin1(c.band).section(QLatin1Char('-'), 1);
        QVERIFY2(time->text().endsWith(QStringLiteral("↻ %1–%2").arg(c.firstPlayed).arg(last)),
                 qPrintable(time->text()));
    }
}

// Escape clears a selection first (ending its loop, the music playing on), and only then stops
// and cancels; on a page without the picture it cancels at once.
void LoopTest::escapeClearsTheSelectionBeforeItCancels() {
    {
        FakePlayer player;
        Harness h;
        Open(h, player, WritePicture(dir_, "escape.bmp", 10));
        auto* image = h.Find<BitmapView>("PreviewImage");
        auto* panel = h.Find<QWidget>("PreviewPanel");
        Click(image, 2);
        Click(image, 4, Qt::ShiftModifier);
        QTest::keyClick(panel, Qt::Key_L, Qt::ShiftModifier);
        h.Button("PlayButton")->click();
        QTest::keyClick(panel, Qt::Key_Escape);
        QCOMPARE(Band(image), QString());
        QVERIFY(h.window->isVisible());
        QVERIFY(h.window->IsPlaying());
        QCOMPARE(player.notes->Columns(), std::int64_t{10});
        QVERIFY(!h.Find<QLabel>("PlayTimeLabel")->text().contains(QStringLiteral("↻")));
        // A loop of the whole piece is no selection: Escape stops and cancels.
        QTest::keyClick(panel, Qt::Key_L);
        QTest::keyClick(panel, Qt::Key_Escape);
        QVERIFY(!player.playing);
        QVERIFY(!h.window->isVisible());
    }
    FakePlayer player;
    Harness h;
    Open(h, player, WritePicture(dir_, "escape2.bmp", 10));
    Click(h.Find<BitmapView>("PreviewImage"), 3, Qt::ShiftModifier);
    h.WalkTo("NoteTypePage");
    QCOMPARE(h.Page(), QStringLiteral("NoteTypePage"));
    QTest::keyClick(h.window.get(), Qt::Key_Escape);
    QVERIFY(!h.window->isVisible());
}

// With a loop the last page offers it, unticked, twice; ticked, the command line shows -C and -r
// and Export writes what that command line writes. The run's own range comes back when the loop
// ends.
void LoopTest::lastPageOffersTheLoopWithARepeatCount() {
    FakePlayer player;
    Harness h;
    const std::string pic = WritePicture(dir_, "export.bmp", 10);
    Open(h, player, pic, {"-C", "1-2", "-r", "3", "-o", dir_.File("export.mid")});
    auto* image = h.Find<BitmapView>("PreviewImage");
    auto* panel = h.Find<QWidget>("PreviewPanel");
    h.WalkTo("MusPathPage");
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    auto* check = h.Find<QCheckBox>("LoopExportCheckBox");
    auto* repeats = h.Find<QSpinBox>("LoopRepeatsSpinBox");
    auto* commandLine = h.Find<QLineEdit>("CommandLineEdit");
    QCOMPARE(check->text(), QStringLiteral("Only col&umns 1 to 2, played"));
    QVERIFY(commandLine->text().contains(QStringLiteral(" -C 1-2 -r 3 ")));

    Click(image, 3);
    Click(image, 6, Qt::ShiftModifier);
    QTest::keyClick(panel, Qt::Key_L, Qt::ShiftModifier);
    QVERIFY(check->isVisible());
    QCOMPARE(check->text(), QStringLiteral("The loop, col&umns 3 to 6, played"));
    QVERIFY(!check->isChecked());
    QVERIFY(!repeats->isEnabled());
    QCOMPARE(repeats->value(), 2);
    QVERIFY(!commandLine->text().contains(QStringLiteral("-C")));
    check->setChecked(true);
    QVERIFY(commandLine->text().contains(QStringLiteral(" -C 3-6 -r 2 ")));
    // The loop's columns follow its selection.
    Click(image, 7, Qt::ShiftModifier);
    QCOMPARE(check->text(), QStringLiteral("The loop, col&umns 3 to 7, played"));
    repeats->setValue(4);
    QVERIFY(commandLine->text().contains(QStringLiteral(" -C 3-7 -r 4 ")));
    const std::string exported = dir_.File("exported.mid");
    h.answers.push_back(Q(exported));
    h.Button("ExportButton")->click();
    const test::ProgramResult batch =
        test::RunProgram({"-C", "3-7", "-r", "4", "-o", dir_.File("batch.mid"), pic});
    QCOMPARE(batch.status, 0);
    const std::string written = test::ReadFile(exported);
    QVERIFY(!written.empty());
    QVERIFY(written == test::ReadFile(dir_.File("batch.mid")));
    // L loops the whole piece: its columns are offered.
    QTest::keyClick(panel, Qt::Key_L);
    QCOMPARE(check->text(), QStringLiteral("The loop, col&umns 0 to 9, played"));
    QVERIFY(commandLine->text().contains(QStringLiteral(" -r 4 ")));
    QVERIFY(!commandLine->text().contains(QStringLiteral("-C")));
    // Without a loop the run's range is offered again, as the command line asked.
    QTest::keyClick(panel, Qt::Key_L);
    QCOMPARE(check->text(), QStringLiteral("Only col&umns 1 to 2, played"));
    QVERIFY(check->isChecked());
    QVERIFY(commandLine->text().contains(QStringLiteral(" -C 1-2 -r 3 ")));
}

void LoopTest::theLoopsTextsFitInEveryLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << QString();
    QTest::newRow("de") << QStringLiteral("de");
    QTest::newRow("ja") << QStringLiteral("ja");
}

// The longest loop line beside Play (hours, four-digit columns) and the last page's row for the
// loop fit at the window's default size.
void LoopTest::theLoopsTextsFitInEveryLanguage() {
    QFETCH(QString, language);
    FakePlayer player;
    Harness h;
    if (!language.isEmpty()) {
        ApplyCatalogueFile(h.texts, std::string(PICTONE_CATALOGUES) + "/pictone." +
                                        language.toStdString() + ".po");
    }
    if (language == QLatin1String("ja")) {
        QVERIFY2(!QFontDatabase::families(QFontDatabase::Japanese).isEmpty(),
                 "no Japanese font is installed (.ci/setup installs one)");
    }
    // 2,000 whole notes at 125 quarter notes a minute last 1:04:00.
    const std::vector<Colour> pixels(2000 * 2, 0x102030);
    Open(h, player, dir_.Write("long.bmp", test::MakeBmp24(2000, 2, pixels)),
         {"-l", "1", "-p", "125", "-o", dir_.File("long.mid")});
    auto* panel = h.Find<QWidget>("PreviewPanel");
    h.window->PlayTransport().Seek(1000);
    QTest::keyClick(panel, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(panel, Qt::Key_L, Qt::ShiftModifier);
    h.window->PlayTransport().Seek(1999);
    QCOMPARE(h.Find<QLabel>("PlayTimeLabel")->text(), QStringLiteral("1:03:58 ↻ 1000–1999"));
    test::TextFit fit;
    fit.Check(h.window.get(), QStringLiteral("the first page"));
    h.WalkTo("MusPathPage");
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    auto* check = h.Find<QCheckBox>("LoopExportCheckBox");
    QVERIFY(check->isVisible());
    check->setChecked(true);
    fit.Check(h.window.get(), QStringLiteral("the last page"));
    QVERIFY2(fit.Findings().isEmpty(), qPrintable(fit.Findings().join(QLatin1Char('\n'))));
}

}  // namespace pictone

QTEST_MAIN(pictone::LoopTest)
#include "loop_test.moc"
