// The wizard window on Qt's offscreen platform: its pages and their order, the values they show
// and write back, the file dialogs (answered by the test), dropped files, the preview, keys, the
// build and Finish. Messages are recorded; scores are compared with the batch conversion.
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>

#include "app/commandline.h"
#include "app/validation.h"
#include "bmp_writer.h"
#include "engine/converterstate.h"
#include "formats/outputfile.h"
#include "formats/outputformats.h"
#include "gif_writer.h"
#include "music/walknotes.h"
#include "platform/textformat.h"
#include "playback/musicplayer.h"
#include "recording_output.h"
#include "res/translations.h"
#include "run_program.h"
#include "sound/synthesiser.h"
#include "temp_dir.h"
#include "wizard/bitmapview.h"
#include "wizard/ptnwizard.h"
#include "wizard/scoreview.h"
#include "wizard/spinner.h"
#include "wizard/transport.h"
#include "wizard_harness.h"

namespace pictone {
namespace {

using test::FakePlayer;
using test::Harness;
using test::Q;
using test::RecordingOutput;
using test::TempDir;

// The audio device for one test: ALSA's default device as the .asoundrc of a temporary HOME
// describes it, HOME restored afterwards. ALSA reads HOME's .asoundrc whenever it looks at its
// configuration again, so HOME stays set while the device is in use.
class TestAudio {
  public:
    // config: the .asoundrc, in which OUT stands for the path of Recorded()'s file.
    explicit TestAudio(std::string config) {
        // The recorded file lies in the same temporary directory that serves as HOME, so it goes
        // away together with the configuration that names it.
        const std::string out = home_.File("OUT.raw");
        // The search goes on behind the inserted path, because that path itself ends in OUT.raw.
        // Starting again from the old position would find the OUT just put in and replace it for
        // ever.
        for (std::size_t at = config.find("OUT"); at != std::string::npos;
             at = config.find("OUT", at + out.size())) {
            config.replace(at, 3, out);
        }
        home_.Write(".asoundrc", config);
        // The old value is copied into a string before setenv, since the text getenv points to
        // need not survive a change of the variable.
        if (const char* home = std::getenv("HOME")) {
            saved_ = home;
        }
        // The order matters: the .asoundrc is on disk and HOME points to it before AudioOutput is
        // made, so that even a look at the ALSA configuration from its constructor finds the
        // test's device and not the user's own.
        setenv("HOME", home_.path().c_str(), 1);
        output_ = std::make_unique<AudioOutput>();
    }
    ~TestAudio() {
        // The output goes first, while HOME still leads to the test's configuration; the members
        // themselves are destroyed after this body. Left to them, the device would close with HOME
        // already restored.
        output_.reset();
        setenv("HOME", saved_.c_str(), 1);
    }
    // HOME belongs to the whole process, so each change needs exactly one object to undo it. With
    // copying deleted there is no implicit move either; Recording() therefore hands the object out
    // in a unique_ptr.
    TestAudio(const TestAudio&) = delete;
    TestAudio& operator=(const TestAudio&) = delete;

    // A default device that writes what it plays, as raw 16-bit samples, to Recorded().
    static std::unique_ptr<TestAudio> Recording() {
        // ALSA's file plugin writes the samples to OUT and passes them on to the null device,
        // which drops them. No sound card is needed, and nothing holds the player to the speed of
        // the music.
        return std::make_unique<TestAudio>(
            "pcm.!default { type file; slave.pcm \"null\"; file \"OUT\"; format \"raw\" }\n");
    }
    // The pointer is borrowed. The tests declare their TestAudio before the Harness that plays on
    // it, so the window is destroyed while the output still exists.
    AudioOutput* Output() const { return output_.get(); }
    // The file is read afresh at each call and holds whatever the device has written by then, so
    // the tests call this after playing has ended.
    std::string Recorded() const { return test::ReadFile(home_.File("OUT.raw")); }

  private:
    TempDir home_;
    std::string saved_;
    std::unique_ptr<AudioOutput> output_;
};

// Walks from the bitmap page to the last page with the command line's settings.
void WalkToLastPage(Harness& h) {
    // The longest walk, through the check box, colour and offset pages, takes five steps, so eight
    // are enough for any picture. The limit keeps a Next that stays disabled from turning into an
    // endless loop.
    for (int i = 0; i < 8 && h.Page() != QStringLiteral("MusPathPage"); ++i) {
        h.Next();
    }
    // A failed QCOMPARE returns from this helper alone. The failure is recorded, but the calling
    // test runs on from wherever the walk ended.
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
}

// A picture of `colours` distinct colours (one per column, repeated), width × height.
std::string WritePicture(const TempDir& dir, const std::string& name, int width, int height,
                         int colours) {
    // Rows go in from the top, each from left to right. Pixel (x, y) gets grey number (x + y) mod
    // colours: with 4 colours, (39, 8) is 47 mod 4 = 3, or 2D2D2D. Being grey, a value reads the
    // same with red in the low or the high byte.
    std::vector<Colour> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The three bytes stay equal and free of carries up to 18 colours, since 17 × 0F is
            // FF. The 17 colours some tests need end at 16 × 0F = F0.
            pixels.push_back(static_cast<Colour>(((x + y) % colours) * 0x0F0F0F));
        }
    }
    return dir.Write(name, test::MakeBmp24(width, height, pixels));
}

// What the question box looked like when it came up.
struct SeenQuestion {
    // This stays false when no question came up, and the other members then keep their initial
    // values. Tests check it first, or check that it is still false.
    bool seen = false;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};
using Question = std::shared_ptr<SeenQuestion>;

// Answers the next modal question box with act and records it. The answer is given from the
// event loop the box runs; it is dropped unheard when no box comes up before context goes.
Question AnswerQuestion(QObject* context, std::function<void(QMessageBox*)> act) {
    // The record is shared because it is filled after this function has returned: the timer's
    // lambda holds one reference and the test the other.
    auto seen = std::make_shared<SeenQuestion>();
    // This must be called before the step that raises the question, since that step does not
    // return until the box is closed. The timer fires once, in the first event loop that runs; if
    // that happens with no box up, the answer is used up, so arm it directly before the step.
    QTimer::singleShot(0, context, [seen, act] {
        // The box is found as the active modal widget and checked by object name, so another
        // dialog is neither recorded nor answered by mistake.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->objectName() != QStringLiteral("ReplaceFileQuestion")) {
            return;
        }
        seen->seen = true;
        seen->text = box->text();
        seen->buttons = box->standardButtons();
        seen->defaultButton = box->standardButton(box->defaultButton());
        // The act comes last because it closes the box; the text and buttons have been copied by
        // then.
        act(box);
    });
    return seen;
}

// Whether a save dialog's filters offer every name of every kind that pictone writes.
bool OffersEveryWrittenKind(const QStringList& filters) {
    const QString offered = filters.join(QLatin1Char(' '));
    for (const OutputFormat& format : OutputFormats()) {
        for (const std::string_view extension : format.extensions) {
            const QString pattern = QStringLiteral("*") + Q(std::string(extension));
            if (format.write && !offered.contains(pattern + QLatin1Char(' ')) &&
                !offered.contains(pattern + QLatin1Char(')'))) {
                qWarning() << "not offered:" << pattern;
                return false;
            }
        }
    }
    return true;
}

}  // namespace

class WizardTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void opensOnTheBitmapPageWithTheCommandLineBitmapAndItsPreview();
    void withoutALoadedBitmapNextStaysDisabled();
    void pagesFollowTheTransitionTable_data();
    void pagesFollowTheTransitionTable();
    void clearingTheCheckBoxKeepsTheTransparentIndex();
    void commandLineValuesAreThePagesInitialValues();
    void pagesWriteBackOnlyOnNext();
    void finishSavesTheBatchScore_data();
    void finishSavesTheBatchScore();
    void finishAsksBeforeReplacingAFile();
    void finishNeedsAnOutputPath();
    void midiFinishRefusesALengthThatCannotBePlayed();
    void selectedSwatchShowsItsTrueColour();
    void everyControlExplainsItselfInOneLine();
    void failedSaveKeepsTheWindowOpenOnTheLastPage();
    void cancelEscapeAndCloseBoxNeverWrite();
    void theBuildBlocksButtonsKeysCloseAndDrops();
    void runningOutOfMemoryReturnsToTheNoteTypePage();
    void goingBackAndForthRebuildsTheScore();
    void droppedFileOnALaterPageReturnsToTheBitmapPage();
    void droppedEventsReachTheWindowFromAnyControl();
    void dialogsGetTitleFilterSuffixAndSplitPath();
    void choosingTheShownPathAgainDoesNotReload();
    void previewZoomsAndScrollsInShownPixels();
    void enterAndEscapeActOnlyWhileTheirButtonsAreEnabled();
    void controlsKeepToTheirEdgesWhenTheWindowGrows();
    void germanCatalogueTranslatesCaptionsAndDialogs();
    void spinnersReadTheirTextLikeAnUpDown_data();
    void spinnersReadTheirTextLikeAnUpDown();
    void filtersAndPathsForTheDialogs();
    void playPlaysExactlyWhatTheWavFileHolds();
    void playStopsOnStopPrevCancelFinishCloseAndDrop();
    void aShortScoresTotalIsItsNearestSecond();
    void withoutAnAudioOutputPlayIsDisabledAndSaysWhy();
    void audioFinishShowsTheRenderOnTheProgressPage();
    void droppedGifShowsItsSeeThroughPixelsOnACheckerboard();
    void finishRefusesThePictureItselfAndStaysOnTheLastPage();
    void playheadFollowsTheAudioClockAtAnyZoomAndScroll();
    void aClickOnThePreviewSeeksToItsColumnAtAnyZoom();
    void keysMoveThePlayheadAndPlayResumesWhereItStopped();
    void spacePlaysUnlessTheFocusedControlUsesSpace();
    void playIsOnEveryPageThatShowsThePicture();
    void colourLegendNamesTracksSilenceAndNotes();
    void offsetPageNamesTheNotesOfItsRows();
    void savedPictureIsReloadedKeepingSettingsThatStillApply();
    void brokenSaveKeepsTheLastPictureAndSaysWhy();
    void exportWritesTheBatchFileAndTheWindowStays();
    void exportOffersTheRunsRangeOfColumnsWithItsRepeats();
    void playFromAClickedColumnPlaysTheRenderingFromThere();

  private:
    TempDir dir_;
    TempDir config_;
};

// What a window remembers of a picture stays in this run's own settings, and each test starts
// with none.
void WizardTest::initTestCase() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(config_.path()));
}

void WizardTest::init() {
    QSettings(QStringLiteral("pictone"), QStringLiteral("pictone")).clear();
}

// The expected preview size comes from the zoom rule: 103 pixels of height are free above the
// scroll bar, and 103 / 5 rows gives a whole zoom of 20, so 30 × 5 pixels are shown as 600 × 100.
void WizardTest::opensOnTheBitmapPageWithTheCommandLineBitmapAndItsPreview() {
    Harness h;
    const std::string pic = WritePicture(dir_, "open.bmp", 30, 5, 3);
    QVERIFY(h.CommandLine({"-W", pic}));
    h.Open();
    QCOMPARE(h.window->windowTitle(), QStringLiteral("pictone"));
    QCOMPARE(h.window->size(), QSize(400, 320));
    QCOMPARE(h.window->minimumSize(), QSize(400, 320));
    QCOMPARE(h.Page(), QStringLiteral("BitmapPathPage"));
    QCOMPARE(h.Find<QLineEdit>("BitmapPathEdit")->text(), Q(pic));
    QVERIFY(h.Find<QLineEdit>("BitmapPathEdit")->hasFocus());
    QCOMPARE(h.Find<BitmapView>("PreviewImage")->size(), QSize(30 * 20, 5 * 20));
    // Pixel (1, 0) also tells whether the rows are the right way up: in a picture turned upside
    // down this place would hold (1 + 4) mod 3 = 2, that is 1E1E1E.
    QCOMPARE(h.Find<BitmapView>("PreviewImage")->Picture().Pixel(1, 0), Colour{0x0F0F0F});
    // Buttons() gives one character each for Prev, Next and Cancel, in this order: the letter
    // while the button is enabled, a dash while it is not. The first page has nothing to go back
    // to, hence the leading dash.
    QCOMPARE(h.Buttons(), QStringLiteral("-NC"));
    QCOMPARE(h.Button("NextButton")->text(), QStringLiteral("&Next"));
    // Each note type by its id and the names it writes, from the bottom of an octave up.
    const QStringList items = {QStringLiteral("x0  d r m f s l c"),
                               QStringLiteral("x1  c d e f g a b"),
                               QStringLiteral("x2  c d e f g a h")};
    // The whole list is gathered before comparing, so an item too many or too few fails as well as
    // a wrong text.
    QStringList shown;
    for (int i = 0; i < h.Find<QComboBox>("NoteTypeComboBox")->count(); ++i) {
        shown << h.Find<QComboBox>("NoteTypeComboBox")->itemText(i);
    }
    QCOMPARE(shown, items);
    QVERIFY(h.Messages().empty());
}

// The command line is accepted although its picture cannot be loaded: the error is reported once
// and the window still opens, with Next disabled until some picture loads.
void WizardTest::withoutALoadedBitmapNextStaysDisabled() {
    Harness h;
    // The wizard opens after a failed load; the page stays empty.
    QVERIFY(h.CommandLine({"-W", dir_.File("missing.bmp")}));
    h.Open();
    QCOMPARE(h.Messages(), std::vector<std::string>{"Error: File not found."});
    QCOMPARE(h.Find<QLineEdit>("BitmapPathEdit")->text(), QString());
    QCOMPARE(h.Buttons(), QStringLiteral("--C"));
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("BitmapPathPage"));

    // A file that fails to load by dialog: reported, Next stays disabled, the preview empty.
    h.answers.push_back(Q(dir_.Write("broken.bmp", "BM not really")));
    h.Button("BrowsBitmapPathButton")->click();
    // The content starts with BM, as a bitmap does, but no header follows. The file exists and can
    // be read, so the error is about the format and not about a missing file.
    QCOMPARE(h.Messages().back(), std::string("Error: Wrong image format."));
    QCOMPARE(h.Buttons(), QStringLiteral("--C"));
    QCOMPARE(h.Find<BitmapView>("PreviewImage")->size(), QSize(0, 0));
}

// The table has two independent conditions. With up to 16 colours the check box page decides
// whether the colour page follows; 17 colours skip the check box and go straight to the colour
// page. A picture of 75 rows leaves no room to shift it, so the offset page is left out.
void WizardTest::pagesFollowTheTransitionTable_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colours");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QStringList>("forward");
    QTest::addColumn<QStringList>("backward");
    // The forward lists begin with the page the window opens on. The backward lists begin with the
    // page reached by the first Prev, so the last page is not in them.
    const QString B = "BitmapPathPage", U = "UseTransparentColorPage", T = "TransparentColorPage",
                  O = "OffsetPage", N = "NoteTypePage", M = "MusPathPage";
    QTest::newRow("3 colours, box clear")
        << 8 << 3 << false << QStringList{B, U, O, N, M} << QStringList{N, O, U, B};
    QTest::newRow("3 colours, box ticked")
        << 8 << 3 << true << QStringList{B, U, T, O, N, M} << QStringList{N, O, T, U, B};
    QTest::newRow("17 colours") << 8 << 17 << false << QStringList{B, T, O, N, M}
                                << QStringList{N, O, T, B};
    QTest::newRow("75 rows, box clear")
        << 75 << 3 << false << QStringList{B, U, N, M} << QStringList{N, U, B};
    QTest::newRow("75 rows, box ticked")
        << 75 << 3 << true << QStringList{B, U, T, N, M} << QStringList{N, T, U, B};
    QTest::newRow("75 rows, 17 colours")
        << 75 << 17 << false << QStringList{B, T, N, M} << QStringList{N, T, B};
}

void WizardTest::pagesFollowTheTransitionTable() {
    QFETCH(int, height);
    QFETCH(int, colours);
    QFETCH(bool, tick);
    QFETCH(QStringList, forward);
    QFETCH(QStringList, backward);
    Harness h;
    QVERIFY(h.CommandLine({"-W", WritePicture(dir_, "walk.bmp", 20, height, colours)}));
    h.Open();

    // The build runs on the progress page with every button disabled.
    const ProgressHook hook = h.state.OnProgress;
    QStringList duringBuild;
    // Only the first call is recorded, while the build is still under way. The earlier hook is
    // called afterwards with the same percentage, so that the window's own handling of progress
    // goes on as without the test.
    h.state.OnProgress = [&](std::int32_t percent) {
        if (duringBuild.isEmpty()) {
            duringBuild << h.Page() << h.Buttons();
        }
        hook(percent);
    };

    QStringList visited{h.Page()};
    // The limit of ten pages turns a wrong transition, or a Next that does nothing, into a failed
    // comparison below instead of a test that hangs.
    while (h.Page() != QStringLiteral("MusPathPage") && visited.size() < 10) {
        if (h.Page() == QStringLiteral("UseTransparentColorPage")) {
            QVERIFY(h.Find<QCheckBox>("UseTransparentColorCheckBox")->isEnabled());
            h.Find<QCheckBox>("UseTransparentColorCheckBox")->setChecked(tick);
        }
        // Only the starting page lacks Prev. The size of visited tells it apart: 1 means that Next
        // has not been pressed yet.
        QCOMPARE(h.Buttons(), visited.size() == 1 ? QStringLiteral("-NC") : QStringLiteral("PNC"));
        h.Next();
        visited << h.Page();
    }
    QCOMPARE(visited, forward);
    QCOMPARE(duringBuild, (QStringList{QStringLiteral("ProgressPage"), QStringLiteral("---")}));
    QCOMPARE(h.Button("NextButton")->text(), QStringLiteral("&Finish"));
    QCOMPARE(h.Buttons(), QStringLiteral("PNC"));
    // With 17 colours transparency is on although the box was never ticked, because that walk
    // leads through the colour page without asking.
    QCOMPARE(h.state.UseTransparentColour, tick || colours == 17);

    // The way back is checked as well because it has to skip the same pages. It also shows that
    // the Finish caption goes away as soon as the last page is left.
    QStringList back;
    while (h.Page() != QStringLiteral("BitmapPathPage") && back.size() < 10) {
        h.Prev();
        back << h.Page();
        QCOMPARE(h.Button("NextButton")->text(), QStringLiteral("&Next"));
    }
    QCOMPARE(back, backward);
    QCOMPARE(h.Buttons(), QStringLiteral("-NC"));
    h.Prev();  // disabled on the first page: nothing happens
    QCOMPARE(h.Page(), QStringLiteral("BitmapPathPage"));
    QVERIFY(h.Messages().empty());
}

// The check box and the chosen colour are separate settings. Clearing the box turns transparency
// off and skips the colour page, but the index stays, so that ticking the box again finds the
// earlier choice.
void WizardTest::clearingTheCheckBoxKeepsTheTransparentIndex() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", WritePicture(dir_, "box.bmp", 6, 4, 4)}));
    h.Open();
    h.Next();
    h.Find<QCheckBox>("UseTransparentColorCheckBox")->setChecked(true);
    h.Next();
    auto* list = h.Find<QListWidget>("TransparentColorListBox");
    // The list has one row for each palette colour, in palette order. The rows carry the colour
    // itself under Qt::UserRole, which other tests read instead of taking the caption apart.
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(list->item(1)->text(), QStringLiteral("R:0F G:0F B:0F"));
    QCOMPARE(list->item(1)->data(Qt::UserRole).toUInt(), 0x0F0F0Fu);
    QVERIFY(!list->item(1)->icon().isNull());
    list->setCurrentRow(2);
    list->currentItem()->setSelected(false);  // as a Ctrl+click would: the selection stays
    QCOMPARE(list->selectedItems().size(), 1);
    h.Next();
    QCOMPARE(h.state.TransparentIndex, 2);
    // Coming back to the page selects the row from the state, where the previous Next had written
    // 2.
    h.Prev();
    QCOMPARE(list->currentRow(), 2);
    h.Prev();
    QVERIFY(h.Find<QCheckBox>("UseTransparentColorCheckBox")->isChecked());
    h.Find<QCheckBox>("UseTransparentColorCheckBox")->setChecked(false);
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    QCOMPARE(h.state.UseTransparentColour, false);
    QCOMPARE(h.state.TransparentIndex, 2);
}

void WizardTest::commandLineValuesAreThePagesInitialValues() {
    Harness h;
    const std::string pic = WritePicture(dir_, "values.bmp", 5, 10, 4);
    const std::string out = dir_.File("elsewhere/named.mus");
    QVERIFY(h.CommandLine(
        {"-x", "2", "-l", "16", "-p", "200", "-O", "3", "-T", "-c", "1,0", "-o", out, "-W", pic}));
    QCOMPARE(h.state.TransparentIndex, 1);
    h.Open();
    h.Next();
    QVERIFY(h.Find<QCheckBox>("UseTransparentColorCheckBox")->isChecked());
    h.Next();
    QCOMPARE(h.Find<QListWidget>("TransparentColorListBox")->currentRow(), 1);
    h.Next();
    QCOMPARE(h.Find<Spinner>("OffsetUpDown")->maximum(), 65);
    QCOMPARE(h.Find<QLineEdit>("OffsetEdit")->text(), QStringLiteral("3"));
    h.Next();
    QCOMPARE(h.Find<QComboBox>("NoteTypeComboBox")->currentIndex(), 2);
    QCOMPARE(h.Find<QLineEdit>("NoteLengthEdit")->text(), QStringLiteral("16"));
    QCOMPARE(h.Find<QLineEdit>("TempoEdit")->text(), QStringLiteral("200"));
    h.Next();
    // The -o path is shown on the last page, whatever bitmap was chosen.
    QCOMPARE(h.Find<QLineEdit>("MusPathEdit")->text(), Q(out));

    // Defaults without options: x1, 32, 125, for a picture that remembers nothing (the one above
    // remembers what it was given).
    Harness plain;
    QVERIFY(plain.CommandLine({"-W", WritePicture(dir_, "fresh.bmp", 5, 10, 4)}));
    plain.Open();
    plain.Next();
    plain.Next();
    plain.Next();
    QCOMPARE(plain.Find<QComboBox>("NoteTypeComboBox")->currentIndex(), 1);
    QCOMPARE(plain.Find<QLineEdit>("NoteLengthEdit")->text(), QStringLiteral("32"));
    QCOMPARE(plain.Find<QLineEdit>("TempoEdit")->text(), QStringLiteral("125"));
    plain.Next();
    QCOMPARE(plain.Find<QLineEdit>("MusPathEdit")->text(), Q(dir_.File("fresh.mus")));
}

// The controls hold a draft, and the state changes when Next is pressed. Prev drops the draft, and
// entering a page fills its controls from the state again; the same entries are therefore made
// twice below, once before Prev and once before Next.
void WizardTest::pagesWriteBackOnlyOnNext() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", WritePicture(dir_, "back.bmp", 5, 10, 4)}));
    h.Open();
    h.Next();
    h.Next();  // offset page
    QLineEdit* offset = h.Find<QLineEdit>("OffsetEdit");
    offset->selectAll();
    QTest::keyClicks(offset, "7");
    h.Prev();
    QCOMPARE(h.state.TopOffset, 0);
    // This enters the offset page anew, which replaces the abandoned 7 with the 0 from the state.
    h.Next();
    QCOMPARE(offset->text(), QStringLiteral("0"));
    offset->selectAll();
    QTest::keyClicks(offset, "1000");  // clamped to the maximum, 65
    h.Next();
    QCOMPARE(h.state.TopOffset, 65);

    h.Find<QComboBox>("NoteTypeComboBox")->setCurrentIndex(0);
    h.Find<QLineEdit>("NoteLengthEdit")->clear();  // taken as typed, also when empty
    QLineEdit* tempo = h.Find<QLineEdit>("TempoEdit");
    tempo->selectAll();
    QTest::keyClicks(tempo, "fast");  // not a number: the previous position stays
    h.Prev();
    QCOMPARE(h.state.NoteType, 1);
    QCOMPARE(h.state.NoteLength, std::string("32"));
    // The note type page comes up with the stored values again, so the entries must be repeated
    // before the Next that is to write them.
    h.Next();
    h.Find<QComboBox>("NoteTypeComboBox")->setCurrentIndex(0);
    h.Find<QLineEdit>("NoteLengthEdit")->clear();
    tempo->selectAll();
    QTest::keyClicks(tempo, "fast");
    h.Next();
    QCOMPARE(h.state.NoteType, 0);
    QCOMPARE(h.state.NoteLength, std::string());
    // The text fast gives no number, so the default tempo of 125 is what Next writes. The note
    // length has no such fallback: its empty text is taken as it is.
    QCOMPARE(h.state.Tempo, 125);
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
}

// The rows vary the settings together with the kind of output. Tempos 999 and 1 are the ends of
// the allowed range, 4. is a dotted length, and .MIDI and .Flac show that the case of the suffix
// does not matter.
void WizardTest::finishSavesTheBatchScore_data() {
    QTest::addColumn<QString>("example");
    QTest::addColumn<int>("transparentRow");  // -1: transparency off
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("noteType");
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("tempo");
    QTest::addColumn<QString>("suffix");  // of the output file, which chooses its kind
    QTest::newRow("heart, white silent") << "heart" << 0 << 0 << 1 << "32" << 125 << ".mus";
    QTest::newRow("scale, offset, solfa") << "scale" << -1 << 12 << 0 << "8" << 90 << ".mus";
    QTest::newRow("chords, German names") << "chords" << 2 << 70 << 2 << "16" << 999 << ".mus";
    QTest::newRow("rainbow, 17 colours") << "rainbow17" << 5 << 3 << 1 << "4." << 1 << ".mus";
    QTest::newRow("heart as MIDI") << "heart" << 0 << 0 << 1 << "32" << 125 << ".mid";
    QTest::newRow("rainbow as MIDI") << "rainbow17" << 5 << 3 << 1 << "4." << 1 << ".MIDI";
    QTest::newRow("heart as WAV") << "heart" << 0 << 0 << 1 << "32" << 125 << ".wav";
    QTest::newRow("scale as FLAC") << "scale" << -1 << 12 << 0 << "8" << 90 << ".Flac";
}

// The same picture is converted twice, by filling in the pages and by running the program with the
// matching options, and the two files must be equal byte for byte. The options are taken from the
// window's state where the window may have adjusted the entry.
void WizardTest::finishSavesTheBatchScore() {
    QFETCH(QString, example);
    QFETCH(int, transparentRow);
    QFETCH(int, offset);
    QFETCH(int, noteType);
    QFETCH(QString, length);
    QFETCH(int, tempo);
    QFETCH(QString, suffix);
    const std::string name = example.toStdString();
    // The example is copied so that the conversions work on files in the temporary directory.
    // Overwriting is needed because some examples, such as heart, occur in several rows and dir_
    // lasts from row to row.
    std::filesystem::copy_file(std::string(PICTONE_EXAMPLES) + "/" + name + ".bmp",
                               dir_.File(name + ".bmp"),
                               std::filesystem::copy_options::overwrite_existing);
    const std::string pic = dir_.File(name + ".bmp");
    const std::string wizardOut = dir_.File(name + "-wizard" + suffix.toStdString());

    Harness h;
    QVERIFY(h.CommandLine({"-W", "-o", wizardOut, pic}));
    h.Open();
    h.Next();
    // Which pages come up depends on the picture: one with 17 colours has no check box page, and
    // one with 75 rows has no offset page. The walk therefore looks at the page before it fills
    // anything in.
    if (h.Page() == QStringLiteral("UseTransparentColorPage")) {
        h.Find<QCheckBox>("UseTransparentColorCheckBox")->setChecked(transparentRow >= 0);
        h.Next();
    }
    Colour silent = 0;
    if (transparentRow >= 0) {
        QCOMPARE(h.Page(), QStringLiteral("TransparentColorPage"));
        auto* list = h.Find<QListWidget>("TransparentColorListBox");
        list->setCurrentRow(transparentRow);
        // The colour is kept as well as the row, because the batch run below names the silent
        // colour by its value and not by its place in the palette.
        silent = list->currentItem()->data(Qt::UserRole).toUInt();
        h.Next();
    }
    if (h.Page() == QStringLiteral("OffsetPage")) {
        QLineEdit* edit = h.Find<QLineEdit>("OffsetEdit");
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(offset));
        h.Next();
    }
    QCOMPARE(h.Page(), QStringLiteral("NoteTypePage"));
    h.Find<QComboBox>("NoteTypeComboBox")->setCurrentIndex(noteType);
    h.Find<QLineEdit>("NoteLengthEdit")->setText(length);
    h.Find<QLineEdit>("TempoEdit")->selectAll();
    QTest::keyClicks(h.Find<QLineEdit>("TempoEdit"), QString::number(tempo));
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    // The last page shows the score as soon as it is built, also when the file to be written is of
    // another kind.
    QCOMPARE(h.Find<ScoreView>("MusMemo")->LineCount(), h.state.ScoreLines->Count());
    h.Next();  // Finish
    QVERIFY(!h.window->isVisible());
    QVERIFY(h.Messages().empty());

    const std::string batchOut = dir_.File(name + "-batch" + suffix.toStdString());
    std::vector<std::string> args = {"-o", batchOut,
                                     "-x", std::to_string(noteType),
                                     "-l", length.toStdString(),
                                     "-p", std::to_string(tempo)};
    // The offset comes from the state and not from the table, since the window limits what was
    // typed to the range of the picture. A picture that cannot be shifted gets no -O at all.
    if (h.state.MaxTopOffset > 0) {
        args.insert(args.end(), {"-O", std::to_string(h.state.TopOffset)});
    }
    if (transparentRow >= 0) {
        // A Colour has red in its low byte, while -c takes the digits as RRGGBB, so the low byte
        // is printed first: red, stored as 0x0000FF, becomes FF0000. Six digits and the closing
        // zero fit into the 8 characters.
        char colour[8];
        std::snprintf(colour, sizeof colour, "%02X%02X%02X", silent & 0xFF, (silent >> 8) & 0xFF,
                      (silent >> 16) & 0xFF);
        args.insert(args.end(), {"-T", "-c", colour});
    }
    args.push_back(pic);
    const test::ProgramResult batch = test::RunProgram(args);
    QCOMPARE(batch.status, 0);
    const std::string expected = test::ReadFile(batchOut);
    // Without this check, two empty files would count as equal.
    QVERIFY(!expected.empty());
    QCOMPARE(test::ReadFile(wizardOut), expected);
}

// Finish asks before it replaces a file the user has not yet agreed to lose. The 75 rows keep the
// walk short: check box, note type and last page, so three steps lead to Finish.
void WizardTest::finishAsksBeforeReplacingAFile() {
    for (const bool verbose : {false, true}) {
        Harness h;
        const std::string pic = WritePicture(dir_, "exists.bmp", 4, 75, 2);
        // No -o is given, so the default output, exists.mus beside the picture, is the file in the
        // way. It is written again for each round, because Yes in the round before has replaced
        // it.
        const std::string out = dir_.Write("exists.mus", "old contents");
        QVERIFY(h.CommandLine(verbose ? std::vector<std::string>{"-V", "-W", pic}
                                      : std::vector<std::string>{"-W", pic}));
        h.Open();
        h.Next();
        h.Next();
        h.Next();
        QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));

        // No, and Escape, keep the file and the last page.
        for (const bool escape : {false, true}) {
            // The answer is armed before Finish is pressed, since the box holds up that call until
            // it is closed.
            const Question asked = AnswerQuestion(h.window.get(), [escape](QMessageBox* box) {
                if (escape) {
                    QTest::keyClick(box, Qt::Key_Escape);
                } else {
                    box->button(QMessageBox::No)->click();
                }
            });
            h.Next();  // Finish
            QVERIFY(asked->seen);
            QCOMPARE(asked->text, QStringLiteral("The file \"%1\" already exists. Do you want to "
                                                 "replace it?")
                                      .arg(Q(out)));
            // No is the default button, so an Enter pressed without reading keeps the file.
            QCOMPARE(asked->buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(asked->defaultButton, QMessageBox::No);
            QVERIFY(h.window->isVisible());
            QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
            QCOMPARE(h.Buttons(), QStringLiteral("PNC"));
            QCOMPARE(test::ReadFile(out), std::string("old contents"));
            QVERIFY(h.Messages().empty());
        }

        // Yes replaces it.
        const Question asked = AnswerQuestion(
            h.window.get(), [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        h.Next();
        QVERIFY(asked->seen);
        QVERIFY(!h.window->isVisible());
        QCOMPARE(test::ReadFile(out), h.state.ScoreLines->Contents());
        // Replacing a file is worth a warning only under -V; otherwise nothing is said after the
        // question.
        if (verbose) {
            QCOMPARE(h.Messages().size(), std::size_t{1});
            QVERIFY(h.Messages()[0].starts_with("Warning: "));
        } else {
            QVERIFY(h.Messages().empty());
        }
    }

    // A file chosen in the save dialog, which asked already, is replaced without a second
    // question; one given by -o is asked about.
    Harness h;
    const std::string pic = WritePicture(dir_, "chosen.bmp", 4, 75, 2);
    const std::string given = dir_.Write("given.mus", "given");
    const std::string chosen = dir_.Write("chosen-in-dialog.mus", "chosen");
    QVERIFY(h.CommandLine({"-W", "-o", given, pic}));
    h.Open();
    h.Next();
    h.Next();
    h.Next();
    Question asked = AnswerQuestion(
        h.window.get(), [](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    h.Next();
    QVERIFY(asked->seen);
    QCOMPARE(test::ReadFile(given), std::string("given"));
    h.answers.push_back(Q(chosen));
    h.Button("BrowsMusPathButton")->click();
    // The answer is armed although no question is expected. If one came up after all, it would be
    // answered with No and recorded, so the test would fail at once instead of waiting for a
    // click.
    asked = AnswerQuestion(h.window.get(),
                           [](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    h.Next();
    QVERIFY(!asked->seen);
    QVERIFY(!h.window->isVisible());
    QCOMPARE(test::ReadFile(chosen), h.state.ScoreLines->Contents());
}

// A style may tint the icon of a selected row with the highlight colour. Each row is therefore
// selected before its picture is taken, and the swatch must still show exactly the palette colour.
void WizardTest::selectedSwatchShowsItsTrueColour() {
    Harness h;
    // White, red (red in the low byte) and a dark blue.
    const std::vector<Colour> pixels = {0xFFFFFF, 0x0000FF, 0x602010};
    QVERIFY(h.CommandLine({"-W", "-T", dir_.Write("swatch.bmp", test::MakeBmp24(3, 1, pixels))}));
    h.Open();
    h.Next();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("TransparentColorPage"));
    auto* list = h.Find<QListWidget>("TransparentColorListBox");
    QCOMPARE(list->count(), 3);
    for (int row = 0; row < 3; ++row) {
        list->setCurrentRow(row);
        QVERIFY(list->item(row)->isSelected());
        // The swatch starts at the row's left edge (after the style's small margin) and is 24
        // pixels wide: 12 pixels in, on the row's middle line, is inside it.
        const QRect rect = list->visualItemRect(list->item(row));
        // The viewport is drawn into an image and the check reads a pixel of it, so it covers what
        // is really painted and not just the icon stored in the item.
        const QImage shot = list->viewport()->grab().toImage();
        const Colour colour = list->item(row)->data(Qt::UserRole).toUInt();
        const QColor expected(static_cast<int>(colour & 0xFF),
                              static_cast<int>((colour >> 8) & 0xFF),
                              static_cast<int>((colour >> 16) & 0xFF));
        QCOMPARE(shot.pixelColor(rect.left() + 12, rect.center().y()), expected);
    }
}

// The controls are found by walking the window's children, so a control added later is checked
// too, provided that it has an object name and is of a kind listed here.
void WizardTest::everyControlExplainsItselfInOneLine() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", WritePicture(dir_, "hints.bmp", 5, 10, 4)}));
    h.Open();
    // The edit inside a spinner is left out because its parent is the spinner, which is counted
    // itself. The preview panel is a plain widget, so it has to be picked by name.
    const auto isControl = [](QWidget* widget) {
        // Named controls of the form; a spinner's edit shows its spinner's tooltip.
        if (widget->objectName().isEmpty() ||
            qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) != nullptr) {
            return false;
        }
        return qobject_cast<QAbstractButton*>(widget) != nullptr ||
               qobject_cast<QLineEdit*>(widget) != nullptr ||
               qobject_cast<QComboBox*>(widget) != nullptr ||
               qobject_cast<QAbstractSpinBox*>(widget) != nullptr ||
               qobject_cast<QListWidget*>(widget) != nullptr ||
               qobject_cast<QScrollBar*>(widget) != nullptr ||
               qobject_cast<QProgressBar*>(widget) != nullptr ||
               qobject_cast<ScoreView*>(widget) != nullptr ||
               widget->objectName() == QStringLiteral("PreviewPanel");
    };
    int controls = 0;
    for (QWidget* widget : h.window->findChildren<QWidget*>()) {
        if (!isControl(widget)) {
            continue;
        }
        ++controls;
        const QString hint = widget->toolTip();
        QVERIFY2(!hint.isEmpty(), qPrintable(widget->objectName()));
        QVERIFY2(!hint.contains(QLatin1Char('\n')), qPrintable(widget->objectName()));
    }
    // This lower bound keeps the loop from passing because the filter matched little or nothing.
    QVERIFY(controls >= 16);
    QCOMPARE(h.Button("NextButton")->toolTip(), QStringLiteral("Go on to the next page."));

    // The offset's tooltip gives the range for the loaded picture; Finish says what it does.
    h.Next();
    h.Next();
    // The upper end of the range is worked out for the picture: 75 − 10 rows = 65.
    QCOMPARE(
        h.Find<Spinner>("OffsetUpDown")->toolTip(),
        QStringLiteral("Lower the picture by this many scale steps: 0 to 65 for this picture."));
    h.Next();
    h.Next();
    QCOMPARE(h.Button("NextButton")->toolTip(),
             QStringLiteral("Save the score to the file named above and close the window."));
    h.Prev();
    QCOMPARE(h.Button("NextButton")->toolTip(), QStringLiteral("Go on to the next page."));
}

// An empty path disables Next on the last page, and Enter follows the state of the button. A path
// from the save dialog enables it again.
void WizardTest::finishNeedsAnOutputPath() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", WritePicture(dir_, "nopath.bmp", 4, 75, 2)}));
    h.Open();
    // The path is cleared in the state while the first page is showing; the last page takes it
    // over when it is entered.
    h.state.OutputPath.clear();
    h.Next();
    h.Next();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    QCOMPARE(h.Buttons(), QStringLiteral("P-C"));
    QTest::keyClick(h.Find<QLineEdit>("MusPathEdit"), Qt::Key_Return);
    QVERIFY(h.window->isVisible());

    // Cancelling the save dialog changes nothing; choosing a path enables Finish.
    h.answers.push_back(std::nullopt);
    h.Button("BrowsMusPathButton")->click();
    QCOMPARE(h.Buttons(), QStringLiteral("P-C"));
    const QString chosen = Q(dir_.File("chosen.mus"));
    h.answers.push_back(chosen);
    h.Button("BrowsMusPathButton")->click();
    QCOMPARE(h.Find<QLineEdit>("MusPathEdit")->text(), chosen);
    // The chosen path reaches the state at once, without a Next to write it back, and Finish uses
    // it from there.
    QCOMPARE(h.state.OutputPath, chosen.toStdString());
    QCOMPARE(h.Buttons(), QStringLiteral("PNC"));
    h.Next();
    QVERIFY(!h.window->isVisible());
    QVERIFY(std::filesystem::exists(chosen.toStdString()));
}

// Two kinds of target cannot be written: a directory in place of the file, and a file in a
// directory that does not exist. Both end in one message naming the target, with the window left
// as it was so that another path can be chosen.
void WizardTest::failedSaveKeepsTheWindowOpenOnTheLastPage() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", WritePicture(dir_, "fail.bmp", 4, 75, 2)}));
    h.Open();
    std::filesystem::create_directories(dir_.File("adirectory"));
    for (const std::string& target : {dir_.File("adirectory"), dir_.File("nowhere/out.mus")}) {
        // The path is set while the first page is showing, so that the walk below brings it to the
        // last page. The messages are cleared with it, so the count of one belongs to this round.
        h.state.OutputPath = target;
        h.output.shown.clear();
        h.Next();
        h.Next();
        h.Next();
        QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
        // No answer is armed here. The failure must therefore be reported without a replace
        // question first, although the directory of that name does exist.
        h.Next();  // Finish
        QCOMPARE(h.Messages().size(), std::size_t{1});
        QVERIFY2(h.Messages()[0].starts_with("Error: ") &&
                     h.Messages()[0].find(target) != std::string::npos,
                 h.Messages()[0].c_str());
        QVERIFY(h.window->isVisible());
        QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
        QCOMPARE(h.Buttons(), QStringLiteral("PNC"));
        QVERIFY(std::filesystem::is_directory(dir_.File("adirectory")));
        QVERIFY(!std::filesystem::exists(dir_.File("nowhere")));
        // Three steps back lead to the first page, where the next round sets its target and starts
        // its walk.
        h.Prev();
        h.Prev();
        h.Prev();
    }
}

// The note length is checked against the kind of file at Finish and not while it is typed. MIDI
// needs a real duration, so 8x is refused and the file already there keeps its contents; the
// length has by then passed through the page and into the score.
void WizardTest::midiFinishRefusesALengthThatCannotBePlayed() {
    Harness h;
    const std::string out = dir_.Write("song.mid", "old contents");
    QVERIFY(h.CommandLine({"-W", "-l", "8x", "-o", out, WritePicture(dir_, "song.bmp", 4, 75, 2)}));
    h.Open();
    h.Next();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("NoteTypePage"));
    QCOMPARE(h.Find<QLineEdit>("NoteLengthEdit")->text(), QStringLiteral("8x"));
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    // The output file exists, but no answer to a question is armed: the length must be refused
    // before replacing comes up.
    h.Next();  // Finish
    QCOMPARE(h.Messages(),
             std::vector<std::string>{
                 "Error: The note length \"8x\" cannot be played: give a whole number "
                 "from 1 to 999, optionally followed by up to 7 dots (such as 16 or 8.)."});
    QVERIFY(h.window->isVisible());
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    QCOMPARE(test::ReadFile(out), std::string("old contents"));
    // The score itself takes any length.
    h.Find<QLineEdit>("MusPathEdit")->setText(Q(dir_.File("song.mus")));
    // The new text in the path edit is what Finish uses. Its suffix mus selects the score, and no
    // file of that name exists yet, so the window closes without asking.
    h.Next();
    QVERIFY(!h.window->isVisible());
    QVERIFY(std::filesystem::exists(dir_.File("song.mus")));
}

// The last page is the one where Finish would write, so each way of leaving is tried there: the
// button, Escape in the score view, and the window's own close.
void WizardTest::cancelEscapeAndCloseBoxNeverWrite() {
    const std::string pic = WritePicture(dir_, "cancel.bmp", 4, 75, 2);
    for (int way = 0; way < 3; ++way) {
        Harness h;
        QVERIFY(h.CommandLine({"-W", pic}));
        h.Open();
        h.Next();
        h.Next();
        h.Next();
        QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
        if (way == 0) {
            h.Button("CancelButton")->click();
        } else if (way == 1) {
            QTest::keyClick(h.Find<ScoreView>("MusMemo"), Qt::Key_Escape);
        } else {
            QVERIFY(h.window->close());
        }
        QVERIFY(!h.window->isVisible());
        QVERIFY(!std::filesystem::exists(dir_.File("cancel.mus")));
        QVERIFY(h.Messages().empty());
    }
}

// While the score is built, the window handles events but ignores keys and dropped files and puts
// off closing. The picture is 400 columns wide so that the build reports progress often enough to
// step in halfway through.
void WizardTest::theBuildBlocksButtonsKeysCloseAndDrops() {
    Harness h;
    const std::string pic = WritePicture(dir_, "busy.bmp", 400, 10, 5);
    const std::string other = WritePicture(dir_, "other.bmp", 4, 4, 2);
    QVERIFY(h.CommandLine({"-W", pic}));
    h.Open();
    h.Next();
    h.Next();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("NoteTypePage"));

    const ProgressHook hook = h.state.OnProgress;
    int calls = 0;
    bool closeRefused = false;
    h.state.OnProgress = [&](std::int32_t percent) {
        // The disturbances come once, at the tenth report, from inside the build's own call. They
        // must be harmless there, since the build goes on with the same picture after the hook
        // returns.
        if (++calls == 10) {
            QTest::keyClick(h.Find<QProgressBar>("ProgressBar"), Qt::Key_Escape);
            QTest::keyClick(h.Find<QProgressBar>("ProgressBar"), Qt::Key_Return);
            h.window->FormDropFiles({Q(other)});
            // close() returns false because the window refuses it for now. The wish is remembered
            // and carried out after the build, which is why the window is gone further down
            // although nothing else closes it.
            closeRefused = !h.window->close();
            QVERIFY(h.window->IsBuilding());
        }
        hook(percent);
    };
    // Pending events run during the build, so the window repaints and stays responsive.
    bool ranDuringBuild = false;
    // The timer is set before Next and can fire only when events are handled. Finding IsBuilding()
    // true in it shows that they are handled during the build and not just after it.
    QTimer::singleShot(0, h.window.get(), [&] { ranDuringBuild = h.window->IsBuilding(); });
    h.Next();
    QVERIFY(ranDuringBuild);
    QVERIFY(calls > 10);
    QVERIFY(closeRefused);
    QCOMPARE(h.Find<QProgressBar>("ProgressBar")->value(), 100);
    QCOMPARE(h.Find<QProgressBar>("ProgressBar")->text(), QStringLiteral("100%"));
    // The picture did not change under the build, and the close followed it.
    QCOMPARE(h.state.BitmapPath, pic);
    // The score is complete in spite of the close: the build was not cut short.
    QCOMPARE(h.Find<ScoreView>("MusMemo")->LineCount(), h.state.ScoreLines->Count());
    QVERIFY(!h.window->isVisible());
    QVERIFY(!std::filesystem::exists(dir_.File("busy.mus")));
}

// The exception is thrown from the progress hook, which the build calls as it goes, so it passes
// through the build as a real failed allocation would. The window reports it and goes back to the
// page from which the build was started.
void WizardTest::runningOutOfMemoryReturnsToTheNoteTypePage() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", WritePicture(dir_, "memory.bmp", 50, 75, 3)}));
    h.Open();
    h.Next();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("NoteTypePage"));
    const ProgressHook hook = h.state.OnProgress;
    h.state.OnProgress = [&](std::int32_t percent) {
        // The window's own hook runs first, so the progress page is in use when the build breaks
        // off.
        hook(percent);
        if (percent >= 50) {
            throw std::bad_alloc();
        }
    };
    h.Next();
    QCOMPARE(h.Messages(),
             std::vector<std::string>{"Error: Not enough memory to build the score."});
    QCOMPARE(h.Page(), QStringLiteral("NoteTypePage"));
    QCOMPARE(h.Buttons(), QStringLiteral("PNC"));
    QVERIFY(h.window->isVisible());

    // With the hook put back, the same page must be able to start a new build and finish it;
    // nothing of the broken one may stand in the way.
    h.state.OnProgress = hook;
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    QVERIFY(h.state.ScoreLines->Count() > 10);
}

// Each Next on the note type page builds a new score. The view must show the new one, and the
// output path must not change on the way.
void WizardTest::goingBackAndForthRebuildsTheScore() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", WritePicture(dir_, "again.bmp", 20, 75, 3)}));
    h.Open();
    h.Next();
    h.Next();
    h.Next();
    const QString path = h.Find<QLineEdit>("MusPathEdit")->text();
    const std::string first = h.state.ScoreLines->Contents();
    h.Prev();
    h.Find<QLineEdit>("TempoEdit")->selectAll();
    QTest::keyClicks(h.Find<QLineEdit>("TempoEdit"), "300");
    h.Next();
    QCOMPARE(h.Find<QLineEdit>("MusPathEdit")->text(), path);
    QCOMPARE(h.Buttons(), QStringLiteral("PNC"));
    const std::string second = h.state.ScoreLines->Contents();
    QVERIFY(second != first);
    // The tempo stands in a line of its own in the score, and lines end in a carriage return and a
    // line feed.
    QVERIFY(second.find("\\=%%300\r\n") != std::string::npos);
    auto* memo = h.Find<ScoreView>("MusMemo");
    // The pointers are compared, not the texts: the view shows the state's own list and keeps no
    // copy. A list left over from the first build would show up here.
    QCOMPARE(memo->Lines(), h.state.ScoreLines.get());
    memo->SelectAll();
    // The view joins its lines with single line feeds and puts none after the last, so the text of
    // the file is brought to that form before comparing.
    QString joined = Q(second);
    joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    joined.chop(1);
    QCOMPARE(memo->SelectedText(), joined);
}

// A drop starts over with the new picture but keeps the settings that do not depend on it, such as
// the note type and the ticked box. The silent colour and the offset fall back to 0: the new
// palette has 3 colours and so no row 3, and 70 rows allow an offset of at most 5.
void WizardTest::droppedFileOnALaterPageReturnsToTheBitmapPage() {
    Harness h;
    const std::string first = WritePicture(dir_, "first.bmp", 30, 10, 4);
    const std::string second = WritePicture(dir_, "second.bmp", 12, 70, 3);
    QVERIFY(h.CommandLine({"-W", "-V", first}));
    h.Open();
    h.Next();
    h.Find<QCheckBox>("UseTransparentColorCheckBox")->setChecked(true);
    h.Next();
    h.Find<QListWidget>("TransparentColorListBox")->setCurrentRow(3);
    h.Next();
    h.Find<QLineEdit>("OffsetEdit")->selectAll();
    QTest::keyClicks(h.Find<QLineEdit>("OffsetEdit"), "20");
    h.Next();
    h.Find<QComboBox>("NoteTypeComboBox")->setCurrentIndex(2);
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));

    h.window->FormDropFiles({Q(second), Q(first)});
    // Of several dropped files the first is taken. The remark about the others appears here
    // because the window was started with -V.
    QCOMPARE(h.Messages(), std::vector<std::string>{"Warning: Too much source files."});
    QCOMPARE(h.Page(), QStringLiteral("BitmapPathPage"));
    QCOMPARE(h.Find<QLineEdit>("BitmapPathEdit")->text(), Q(second));
    // 103 / 70 rows gives a whole zoom of 1, so the picture is shown in its own size.
    QCOMPARE(h.Find<BitmapView>("PreviewImage")->size(), QSize(12, 70));
    QCOMPARE(h.Buttons(), QStringLiteral("-NC"));
    QCOMPARE(h.state.TransparentIndex, 0);
    QCOMPARE(h.state.UseTransparentColour, true);
    QCOMPARE(h.state.NoteType, 2);
    QCOMPARE(h.state.TopOffset, 0);  // 20 no longer fits a 70-row picture
    // Without -o the output follows the picture, so the drop changes its name as well.
    QCOMPARE(h.state.OutputPath, dir_.File("second.mus"));

    // A file that does not load: reported, the page keeps what it showed, Next disabled.
    h.window->FormDropFiles({Q(dir_.File("gone.bmp"))});
    // The page goes on showing the last good path, yet Next is disabled, so one cannot walk on in
    // the belief that the dropped file is in use.
    QCOMPARE(h.Messages().back(), std::string("Error: File not found."));
    QCOMPARE(h.Find<QLineEdit>("BitmapPathEdit")->text(), Q(second));
    QCOMPARE(h.Buttons(), QStringLiteral("--C"));
    // Dropping the shown file again loads it and restores Next.
    h.window->FormDropFiles({Q(second)});
    QCOMPARE(h.Buttons(), QStringLiteral("-NC"));
}

// The data holds both a file URL and plain text, as file managers often send it. A line edit would
// normally insert the text itself, so the edit's unchanged content shows that the drop went to the
// window instead.
void WizardTest::droppedEventsReachTheWindowFromAnyControl() {
    Harness h;
    const std::string pic = WritePicture(dir_, "dropped.bmp", 8, 8, 2);
    QVERIFY(h.CommandLine({"-W"}));
    h.Open();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(pic))});
    data.setText(Q(pic));
    QLineEdit* edit = h.Find<QLineEdit>("NoteLengthEdit");
    edit->setText(QStringLiteral("32"));
    // The events are made by hand and sent straight to a control, which works without a real drag
    // and also for an edit whose page is not showing.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.Find<QLineEdit>("BitmapPathEdit"), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
    QCOMPARE(edit->text(), QStringLiteral("32"));
    QCOMPARE(h.state.BitmapPath, pic);
    QCOMPARE(h.Find<QLineEdit>("BitmapPathEdit")->text(), Q(pic));
    QCOMPARE(h.Buttons(), QStringLiteral("-NC"));
}

// The test reads what the window asks the dialogs for. A request is recorded even when no answer
// is waiting, which counts as Cancel. The indices below count the requests in order: 0 is
// cancelled, 1 brings the picture, 2 is asked with that picture loaded.
void WizardTest::dialogsGetTitleFilterSuffixAndSplitPath() {
    Harness h;
    const std::string pic = WritePicture(dir_, "dialogs.bmp", 8, 8, 2);
    QVERIFY(h.CommandLine({"-W"}));
    h.Open();
    h.Button("BrowsBitmapPathButton")->click();  // answered with Cancel
    QCOMPARE(h.requests.size(), std::size_t{1});
    QCOMPARE(h.requests[0].kind, FileDialogRequest::Kind::Open);
    QCOMPARE(h.requests[0].title, QStringLiteral("Open Bitmap File"));
    QCOMPARE(h.requests[0].filters, (QStringList{QStringLiteral("Picture File (*.bmp *.png *.gif)"),
                                                 QStringLiteral("All Files (*)")}));
    QCOMPARE(h.requests[0].defaultSuffix, QStringLiteral("bmp"));
    // With no picture loaded there is no path to start from, so directory and name are both empty.
    QCOMPARE(h.requests[0].directory, QString());
    QCOMPARE(h.requests[0].fileName, QString());

    h.answers.push_back(Q(pic));
    h.Button("BrowsBitmapPathButton")->click();
    QCOMPARE(h.state.BitmapPath, pic);
    h.Button("BrowsBitmapPathButton")->click();
    // The directory keeps its closing slash, so directory and file name put together give the path
    // again.
    QCOMPARE(h.requests[2].directory, Q(dir_.path().string() + "/"));
    QCOMPARE(h.requests[2].fileName, QStringLiteral("dialogs.bmp"));

    h.Next();
    h.Next();
    h.Next();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    h.Button("BrowsMusPathButton")->click();
    // The reference points into the list of requests, so no further dialog may be opened while it
    // is in use.
    const FileDialogRequest& save = h.requests.back();
    QCOMPARE(save.kind, FileDialogRequest::Kind::Save);
    QCOMPARE(save.title, QStringLiteral("Save Muse Data File As"));
    QCOMPARE(
        save.filters,
        (QStringList{QStringLiteral("Muse Data File (*.mus)"),
                     QStringLiteral("MIDI File (*.mid *.midi)"),
                     QStringLiteral("Audio File (*.wav *.flac *.ogg *.opus *.mp3 *.aiff *.aif)"),
                     QStringLiteral("MusicXML File (*.musicxml *.mxl *.xml)"),
                     QStringLiteral("All Files (*)")}));
    QCOMPARE(save.defaultSuffix, QStringLiteral("mus"));
    QCOMPARE(save.directory, Q(dir_.path().string() + "/"));
    QCOMPARE(save.fileName, QStringLiteral("dialogs.mus"));
}

void WizardTest::choosingTheShownPathAgainDoesNotReload() {
    Harness h;
    const std::string pic = WritePicture(dir_, "same.bmp", 8, 8, 3);
    QVERIFY(h.CommandLine({"-W", pic}));
    h.Open();
    // A value other than 0 is put in so that the comparison below can tell whether the choice
    // touched it.
    h.state.TransparentIndex = 2;
    // The file changes on disk; choosing the same path raises no change, so nothing is read.
    WritePicture(dir_, "same.bmp", 20, 8, 3);
    QSignalSpy changes(h.Find<QLineEdit>("BitmapPathEdit"), &QLineEdit::textChanged);
    h.answers.push_back(Q(pic));
    h.Button("BrowsBitmapPathButton")->click();
    QCOMPARE(changes.count(), 0);
    // The index is back at 0 although the picture was not read again and is still 8 columns wide:
    // choosing in the dialog resets the silent colour even when the path stays the same.
    QCOMPARE(h.state.TransparentIndex, 0);
    QCOMPARE(h.state.Picture->Width(), 8);
    QCOMPARE(h.Buttons(), QStringLiteral("-NC"));
}

// The preview is enlarged by whole factors, and its scroll bar counts pixels on the screen, not
// columns of the picture. The numbers below belong to the minimum window size, where the panel is
// 366 pixels wide.
void WizardTest::previewZoomsAndScrollsInShownPixels() {
    Harness h;
    // 40 × 9: the largest whole zoom whose height fits the 103 pixels above the scroll bar is 11
    // (the panel takes the page's room down to its bottom, with Play and a status line below).
    QVERIFY(h.CommandLine({"-W", WritePicture(dir_, "zoom.bmp", 40, 9, 4)}));
    h.Open();
    auto* bar = h.Find<QScrollBar>("PreviewScrollBar");
    auto* image = h.Find<BitmapView>("PreviewImage");
    auto* panel = h.Find<QWidget>("PreviewPanel");
    QCOMPARE(panel->geometry(), QRect(16, 96, 366, 168));
    QCOMPARE(bar->geometry(), QRect(0, 103, 366, 15));
    QCOMPARE(image->size(), QSize(440, 99));
    // The maximum is the part that does not fit: 40 columns × 11 = 440 pixels less the panel's
    // 366, which leaves 74. Scrolling moves the image to the left by the bar's value.
    QCOMPARE(bar->maximum(), 440 - 366);
    QCOMPARE(image->pos(), QPoint(0, 0));
    bar->setValue(bar->maximum());
    QCOMPARE(image->pos(), QPoint(-74, 0));
    QCOMPARE(image->mapTo(panel, QPoint(439, 98)), QPoint(365, 98));  // the last column shows

    // Each picture pixel is an 11 × 11 square of its own colour (colour (x + y) mod 4 × 0F0F0F).
    const QImage shot = image->grab().toImage();
    QCOMPARE(shot.pixelColor(10, 10), QColor(0x00, 0x00, 0x00));
    // With zoom 11, x 0 to 10 belong to column 0 and x 11 starts column 1. The neighbouring points
    // on both sides of the edge catch a square that is one pixel too wide or too narrow.
    QCOMPARE(shot.pixelColor(11, 10), QColor(0x0F, 0x0F, 0x0F));
    QCOMPARE(shot.pixelColor(10, 11), QColor(0x0F, 0x0F, 0x0F));
    // The last point lies in column 39, row 8: (39 + 8) mod 4 = 3, and 3 × 0F is 2D.
    QCOMPARE(shot.pixelColor(439, 98), QColor(0x2D, 0x2D, 0x2D));

    // 75 rows leave no room to zoom: 1:1, and the scroll bar reaches the 500th column.
    h.answers.push_back(Q(WritePicture(dir_, "tall.bmp", 500, 75, 4)));
    h.Button("BrowsBitmapPathButton")->click();
    QCOMPARE(image->size(), QSize(500, 75));
    QCOMPARE(bar->maximum(), 134);
    bar->setValue(134);
    QCOMPARE(image->pos(), QPoint(-134, 0));

    // A wider window lowers the maximum; the position follows it, the image with it.
    h.window->resize(500, 320);
    // The panel gets its new width when the resize events have been handled, so the check is
    // repeated for a while instead of being made once. The maximum then falls to 500 − 466 = 34.
    QTRY_COMPARE(panel->width(), 466);
    QCOMPARE(bar->maximum(), 34);
    QCOMPARE(bar->value(), 34);
    QCOMPARE(image->pos(), QPoint(-34, 0));

    // A picture as wide as the panel at the minimum size does not scroll.
    h.window->resize(400, 320);
    QTRY_COMPARE(panel->width(), 366);
    h.answers.push_back(Q(WritePicture(dir_, "fits.bmp", 366, 75, 4)));
    h.Button("BrowsBitmapPathButton")->click();
    QCOMPARE(bar->maximum(), 0);
    QCOMPARE(image->pos(), QPoint(0, 0));
    QCOMPARE(image->size(), QSize(366, 75));
    QCOMPARE(image->grab().toImage().pixelColor(1, 0), QColor(0x0F, 0x0F, 0x0F));

    // The zoom never makes a view wider than a widget can be.
    QCOMPARE(PreviewZoom(2'000'000, 9, 105), 8);
    // Qt limits a widget to 16777215 pixels. For 2000000 columns the height would allow 105 / 9 =
    // 11, but a zoom of 9 would already need 18000000 pixels, so 8 is the most. 20000000 columns
    // are too wide even unenlarged; the zoom still does not go below 1.
    QCOMPARE(PreviewZoom(20'000'000, 9, 105), 1);
    // An empty picture must not lead to a division by zero rows; it gets zoom 1.
    QCOMPARE(PreviewZoom(0, 0, 105), 1);
}

// Enter stands for Next and Escape for Cancel, whichever control has the focus, but only as far as
// the button itself could be clicked. The keys are sent to a different control on each page,
// because an edit, a check box or a list might keep them for itself.
void WizardTest::enterAndEscapeActOnlyWhileTheirButtonsAreEnabled() {
    Harness h;
    QVERIFY(h.CommandLine({"-W"}));
    h.Open();
    QLineEdit* path = h.Find<QLineEdit>("BitmapPathEdit");
    QTest::keyClick(path, Qt::Key_Return);
    QCOMPARE(h.Page(), QStringLiteral("BitmapPathPage"));
    h.window->FormDropFiles({Q(WritePicture(dir_, "keys.bmp", 8, 8, 2))});
    QTest::keyClick(path, Qt::Key_Return);
    QCOMPARE(h.Page(), QStringLiteral("UseTransparentColorPage"));
    QTest::keyClick(h.Find<QCheckBox>("UseTransparentColorCheckBox"), Qt::Key_Enter,
                    Qt::KeypadModifier);
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    QTest::keyClick(h.Find<QLineEdit>("OffsetEdit"), Qt::Key_Return);
    QCOMPARE(h.Page(), QStringLiteral("NoteTypePage"));
    QTest::keyClick(h.Find<QComboBox>("NoteTypeComboBox"), Qt::Key_Return);
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    // Emptying the path disables Finish, so the Enter that follows must leave the window open.
    h.Find<QLineEdit>("MusPathEdit")->clear();
    QCOMPARE(h.Buttons(), QStringLiteral("P-C"));
    QTest::keyClick(h.Find<ScoreView>("MusMemo"), Qt::Key_Return);
    QVERIFY(h.window->isVisible());
    // Cancel is disabled by hand here, to show that Escape looks at the button and does not close
    // the window on its own.
    h.Find<QPushButton>("CancelButton")->setEnabled(false);
    QTest::keyClick(h.Find<ScoreView>("MusMemo"), Qt::Key_Escape);
    QVERIFY(h.window->isVisible());
    h.Find<QPushButton>("CancelButton")->setEnabled(true);
    QTest::keyClick(h.Find<QPushButton>("PrevButton"), Qt::Key_Escape);
    QVERIFY(!h.window->isVisible());
}

// The window is 520 × 400 here, against a minimum of 400 × 320. Edits stretch, while buttons keep
// their size and their distance to the right or bottom edge: the button panel starts at 400 − 48 =
// 352, and Cancel ends 8 pixels before the right edge, at 400 + 112 = 512.
void WizardTest::controlsKeepToTheirEdgesWhenTheWindowGrows() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", WritePicture(dir_, "grow.bmp", 8, 8, 2)}));
    h.Open();
    h.window->resize(100, 100);  // never below the minimum
    QTRY_COMPARE(h.window->size(), QSize(400, 320));
    h.window->resize(520, 400);
    QTRY_COMPARE(h.Find<QWidget>("ButtonPanel")->width(), 520);
    QCOMPARE(h.Find<QWidget>("ButtonPanel")->geometry(), QRect(0, 352, 520, 48));
    QCOMPARE(h.Find<QLineEdit>("BitmapPathEdit")->geometry(), QRect(16, 48, 446, 26));
    // The browse button starts where the edit ends, at 16 + 446 = 462, so it moves along as the
    // edit grows.
    QCOMPARE(h.Find<QPushButton>("BrowsBitmapPathButton")->geometry(), QRect(462, 48, 40, 26));
    QCOMPARE(h.Find<QPushButton>("CancelButton")->geometry(), QRect(400, 8, 112, 32));
    QCOMPARE(h.Find<QPushButton>("NextButton")->geometry(), QRect(288, 8, 112, 32));
    h.Next();
    h.Next();
    h.Next();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    // The picture above the score, sharing the page's room above the command line.
    QCOMPARE(h.Find<QWidget>("PreviewPanel")->geometry(), QRect(16, 96, 486, 100));
    QCOMPARE(h.Find<QWidget>("MusMemo")->geometry(), QRect(16, 204, 486, 106));
    h.Prev();
    QCOMPARE(h.Find<Spinner>("TempoUpDown")->geometry(), QRect(16, 224, 487, 26));
}

void WizardTest::germanCatalogueTranslatesCaptionsAndDialogs() {
    Harness h;
    ApplyCatalogueFile(h.texts, std::string(PICTONE_CATALOGUES) + "/pictone.de.po");
    QVERIFY(h.texts[Res::resnextbuttoncaption] != "&Next");
    QVERIFY(h.CommandLine({"-W", WritePicture(dir_, "german.bmp", 8, 75, 2)}));
    h.Open();
    const std::pair<const char*, Res> captions[] = {
        {"PrevButton", Res::resprevbuttoncaption},
        {"NextButton", Res::resnextbuttoncaption},
        {"CancelButton", Res::rescancelbuttoncaption},
        {"UseTransparentColorCheckBox", Res::resusetransparentcolorcheckboxcaption},
    };
    for (const auto& [name, id] : captions) {
        QCOMPARE(h.Find<QAbstractButton>(name)->text(), Q(h.texts[id]));
    }
    const std::pair<const char*, Res> labels[] = {
        {"BitmapPathLabel", Res::resbitmappathlabelcaption},
        {"TransparentColorLabel", Res::restransparentcolorlabelcaption},
        {"OffsetLabel", Res::resoffsetlabelcaption},
        {"NoteTypeLabel", Res::resnotetypelabelcaption},
        {"NoteLengthLabel", Res::resnotelengthlabelcaption},
        {"TempoLabel", Res::restempolabelcaption},
        {"MusPathLabel", Res::resmuspathlabelcaption},
    };
    for (const auto& [name, id] : labels) {
        QLabel* label = h.Find<QLabel>(name);
        QCOMPARE(label->text(), Q(h.texts[id]));
        QVERIFY2(label->width() >= label->sizeHint().width(), name);  // never cut off
    }
    QCOMPARE(h.window->windowTitle(), QStringLiteral("pictone"));
    QCOMPARE(h.Button("CancelButton")->toolTip(), Q(h.texts[Res::rescancelbuttonhint]));
    QVERIFY(h.Button("CancelButton")->toolTip() !=
            QStringLiteral("Close the window without saving anything."));
    QCOMPARE(h.Button("BrowsBitmapPathButton")->text(), QStringLiteral("..."));
    h.Button("BrowsBitmapPathButton")->click();
    QCOMPARE(h.requests.back().title, Q(h.texts[Res::resbitmappathopendialogtitle]));
    QCOMPARE(h.requests.back().filters, QtFilters(h.texts[Res::resbitmappathopendialogfilter]));
    QVERIFY(h.requests.back().filters[0].endsWith(QStringLiteral("(*.bmp *.png *.gif)")));
    QVERIFY(h.requests.back().filters[0] != QStringLiteral("Picture File (*.bmp *.png *.gif)"));
    h.Next();
    h.Next();
    h.Next();
    QCOMPARE(h.Button("NextButton")->text(), Q(h.texts[Res::resfinishbuttoncaption]));
    QVERIFY(h.Button("NextButton")->text() != QStringLiteral("&Finish"));
    h.Button("BrowsMusPathButton")->click();
    QCOMPARE(h.requests.back().title, Q(h.texts[Res::resmuspathsavedialogtitle]));
    const QStringList score = QtFilters(h.texts[Res::resmuspathsavedialogfilter]);
    QCOMPARE(h.requests.back().filters,
             score.mid(0, 1) + QtFilters(h.texts[Res::resmidipathsavedialogfilter]) +
                 QtFilters(h.texts[Res::resaudiopathsavedialogfilter]) +
                 QtFilters(h.texts[Res::resmusicxmlpathsavedialogfilter]) + score.mid(1));
    QVERIFY(h.requests.back().filters[1] != QStringLiteral("MIDI File (*.mid *.midi)"));
    QVERIFY(h.requests.back().filters[3] !=
            QStringLiteral("MusicXML File (*.musicxml *.mxl *.xml)"));
    QVERIFY(h.requests.back().filters[2] !=
            QStringLiteral("Audio File (*.wav *.flac *.ogg *.opus *.mp3 *.aiff *.aif)"));
    QVERIFY(OffersEveryWrittenKind(h.requests.back().filters));
}

// A number of digits is read with or without thousands separators and then limited to the range. A
// text holding anything else, or nothing, leaves the previous value: -5 gives 125 and not 1,
// because the sign already makes it unreadable.
void WizardTest::spinnersReadTheirTextLikeAnUpDown_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // Range 1..999, previous value 125.
    QTest::newRow("digits") << "300" << 300;
    QTest::newRow("above the range") << "1000" << 999;
    QTest::newRow("below the range") << "0" << 1;
    QTest::newRow("thousands separator") << "1,000" << 999;
    // This number is far too large for an int, and it has to end at the upper limit instead of
    // wrapping round.
    QTest::newRow("huge") << "99999999999999999999" << 999;
    QTest::newRow("empty") << "" << 125;
    QTest::newRow("sign") << "-5" << 125;
    QTest::newRow("blank") << " 5" << 125;
    QTest::newRow("letters") << "12a" << 125;
}

void WizardTest::spinnersReadTheirTextLikeAnUpDown() {
    QFETCH(QString, text);
    QFETCH(int, value);
    // The rule is tried twice: in the function, which gets the range and the previous value as
    // arguments, and through a real spinner whose edit gets the text.
    QCOMPARE(SpinnerValue(text, 1, 999, 125), value);
    Spinner spinner;
    spinner.setRange(1, 999);
    spinner.setValue(125);
    spinner.findChild<QLineEdit*>()->setText(text);
    QCOMPARE(spinner.Position(), value);
}

// The filter texts are pairs of a name and its patterns, divided by bars. Patterns are separated
// by semicolons there and by spaces for Qt, and *.* becomes *, which on Linux also matches names
// without a dot.
void WizardTest::filtersAndPathsForTheDialogs() {
    QCOMPARE(QtFilters("Bitmap File|*.bmp|All Files|*.*"),
             (QStringList{QStringLiteral("Bitmap File (*.bmp)"), QStringLiteral("All Files (*)")}));
    // Odd at the end has no pattern to go with it and is dropped.
    QCOMPARE(QtFilters("Pictures|*.bmp;*.png|Odd"),
             QStringList{QStringLiteral("Pictures (*.bmp *.png)")});
    QCOMPARE(QtFilters(""), QStringList());
    using Split = std::pair<std::string, std::string>;
    // The cut comes behind the last slash, backslash or drive colon, and the separator stays with
    // the directory. The two parts therefore always join up to the given path, also when one of
    // them is empty.
    QCOMPARE(SplitDirectoryAndName("/home/u/pic.bmp"), (Split{"/home/u/", "pic.bmp"}));
    QCOMPARE(SplitDirectoryAndName("C:\\pics\\a.bmp"), (Split{"C:\\pics\\", "a.bmp"}));
    QCOMPARE(SplitDirectoryAndName("c:a.bmp"), (Split{"c:", "a.bmp"}));
    QCOMPARE(SplitDirectoryAndName("a.bmp"), (Split{"", "a.bmp"}));
    QCOMPARE(SplitDirectoryAndName("/dir/"), (Split{"/dir/", ""}));
    QCOMPARE(SplitDirectoryAndName(""), (Split{"", ""}));
}

// What is heard must be what Finish would write. The test plays the score on the recording device,
// then saves it as WAV and looks for the samples of the file in the recording.
void WizardTest::playPlaysExactlyWhatTheWavFileHolds() {
    const auto audio = TestAudio::Recording();
    Harness h;
    h.audio = audio->Output();
    const std::string pic = WritePicture(dir_, "play.bmp", 5, 4, 3);
    // Five columns of a second: 5.02 s with the release.
    QVERIFY(h.CommandLine({"-W", "-l", "4", "-p", "60", "-o", dir_.File("play.wav"), pic}));
    h.Open();
    WalkToLastPage(h);
    QPushButton* play = h.Button("PlayButton");
    QLabel* time = h.Find<QLabel>("PlayTimeLabel");
    QTRY_VERIFY(play->isEnabled());  // once the search for devices is over
    QCOMPARE(play->toolTip(), Q(h.texts[Res::resplaybuttonhint]));
    QCOMPARE(play->text(), Q(h.texts[Res::resplaybuttoncaption]));
    QCOMPARE(time->text(), QStringLiteral("0:00 / 0:05"));

    // Space on the button plays; it turns into Stop. (The file device takes the samples as fast
    // as they come, so the music is over in a moment.)
    play->setFocus();
    QTest::keyClick(play, Qt::Key_Space);
    QCOMPARE(play->text(), Q(h.texts[Res::resstopbuttoncaption]));
    // Playing ends by itself after the last sample. The wait is generous because the rendering
    // needs time on a slow machine, while a passing test leaves as soon as the music is over.
    QTRY_VERIFY_WITH_TIMEOUT(!h.window->IsPlaying(), 30000);
    QTRY_COMPARE(play->text(), Q(h.texts[Res::resplaybuttoncaption]));
    QCOMPARE(time->text(), QStringLiteral("0:00 / 0:05"));
    QVERIFY(h.Messages().empty());

    // Enter is still Finish, with the button focused.
    play->setFocus();
    // Enter would press a focused button in many dialogs, but here it belongs to Finish; Space is
    // the key that plays.
    QTest::keyClick(play, Qt::Key_Return);
    QVERIFY(!h.window->isVisible());
    const std::string wav = test::ReadFile(dir_.File("play.wav"));
    // The size follows from the length: a header of 44 bytes, then 5 seconds of 44100 samples and
    // a release of 882, two bytes each, which makes 442808 bytes.
    QCOMPARE(wav.size(), std::size_t{44 + 2 * (5 * 44100 + 882)});
    // The device got the same samples (16-bit, little-endian), after nothing but silence.
    const std::string samples = wav.substr(44);
    const std::string recorded = audio->Recorded();
    const std::size_t at = recorded.find(samples);
    QVERIFY(at != std::string::npos);
    // The first byte other than zero must not come before the place where the samples were found:
    // silence may lead in, but no other sound.
    QVERIFY(recorded.find_first_not_of('\0') >= at);
}

// Each step starts with the music running and must end it before the call returns; IsPlaying() is
// checked at once, without waiting. Steps that leave the window open also have to turn the button
// back from Stop to Play.
void WizardTest::playStopsOnStopPrevCancelFinishCloseAndDrop() {
    const auto audio = TestAudio::Recording();
    const std::string pic = WritePicture(dir_, "long.bmp", 200, 4, 3);
    // 200 whole notes at 1 a minute, 13 hours and 20 minutes: far longer than any of these steps
    // however fast the device takes the samples.
    const std::vector<std::string> args = {"-W", "-l", "1", "-p", "1", "-o", dir_.File("long.mus"),
                                           pic};
    struct Step {
        const char* name;
        std::function<void(Harness&)> act;
        const char* page;  // where the window is afterwards; empty: closed
    };
    // Only one of the steps finishes, so long.mus does not exist yet when it is written. A second
    // one would meet that file and raise the replace question, which nobody answers here.
    const std::vector<Step> steps = {
        {"Stop", [](Harness& h) { h.Button("PlayButton")->click(); }, "MusPathPage"},
        {"Prev", [](Harness& h) { h.Prev(); }, "NoteTypePage"},
        {"Cancel", [](Harness& h) { h.Button("CancelButton")->click(); }, ""},
        {"Escape", [](Harness& h) { QTest::keyClick(h.window.get(), Qt::Key_Escape); }, ""},
        {"Finish", [](Harness& h) { h.Next(); }, ""},
        {"close box", [](Harness& h) { h.window->close(); }, ""},
        {"drop", [&](Harness& h) { h.window->FormDropFiles({Q(pic)}); }, "BitmapPathPage"},
    };
    // Each step gets a window of its own, as several of them close it. The audio output is shared
    // and has to be usable again after each stop.
    for (const Step& step : steps) {
        Harness h;
        h.audio = audio->Output();
        QVERIFY(h.CommandLine(args));
        h.Open();
        WalkToLastPage(h);
        QTRY_VERIFY(h.Button("PlayButton")->isEnabled());
        h.Button("PlayButton")->click();
        QVERIFY2(h.window->IsPlaying(), step.name);
        step.act(h);
        QVERIFY2(!h.window->IsPlaying(), step.name);
        if (*step.page == '\0') {
            QVERIFY2(!h.window->isVisible(), step.name);
        } else {
            QCOMPARE(h.Page(), QString::fromLatin1(step.page));
            QCOMPARE(h.Button("PlayButton")->text(), Q(h.texts[Res::resplaybuttoncaption]));
        }
    }
    // The score is rebuilt: Prev, then Next on the note type page while it plays is not possible,
    // so the rebuild after Prev starts silent and Play starts again from the beginning.
    Harness h;
    h.audio = audio->Output();
    QVERIFY(h.CommandLine(args));
    h.Open();
    WalkToLastPage(h);
    QTRY_VERIFY(h.Button("PlayButton")->isEnabled());
    h.Button("PlayButton")->click();
    h.Prev();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    QVERIFY(!h.window->IsPlaying());
    // The total follows from the arguments: a whole note is four beats, so it lasts four minutes
    // at one beat a minute, and 200 of them last 800 minutes.
    QCOMPARE(h.Find<QLabel>("PlayTimeLabel")->text(), QStringLiteral("0:00 / 13:20:00"));
}

void WizardTest::aShortScoresTotalIsItsNearestSecond() {
    const auto audio = TestAudio::Recording();
    Harness h;
    h.audio = audio->Output();
    // Twelve columns of 60 ms and the release: 0.74 s, shown as 0:01 rather than 0:00.
    QVERIFY(h.CommandLine({"-W", "-l", "32", "-p", "125", "-o", dir_.File("short.mus"),
                           WritePicture(dir_, "short.bmp", 12, 4, 3)}));
    h.Open();
    WalkToLastPage(h);
    QTRY_VERIFY(h.Button("PlayButton")->isEnabled());
    // Together with the score of 5.02 s that is shown as 0:05 in the WAV test, this fixes the
    // rounding: always rounding down would give 0:00 here, and always rounding up would give 0:06
    // there.
    QCOMPARE(h.Find<QLabel>("PlayTimeLabel")->text(), QStringLiteral("0:00 / 0:01"));
}

// A device that cannot be opened and no output at all must look the same to the user: Play is
// disabled and its tooltip gives the reason, while the rest of the window works as usual.
void WizardTest::withoutAnAudioOutputPlayIsDisabledAndSaysWhy() {
    const std::string pic = WritePicture(dir_, "quiet.bmp", 5, 4, 3);
    // A machine whose default device is a card that is not there, and a window given no output.
    const TestAudio noCard("pcm.!default { type hw; card 99 }\n");
    // The cast gives both elements of the list the same type, without which the loop's type could
    // not be deduced.
    for (AudioOutput* output : {noCard.Output(), static_cast<AudioOutput*>(nullptr)}) {
        Harness h;
        h.audio = output;
        QVERIFY(h.CommandLine({"-W", pic}));
        h.Open();
        WalkToLastPage(h);
        QPushButton* play = h.Button("PlayButton");
        // The test waits for the tooltip and not for the disabled button, because Play is also
        // disabled while the search for devices is still going on.
        QTRY_COMPARE(play->toolTip(), Q(h.texts[Res::resplaybuttonnooutputhint]));
        QVERIFY(!play->isEnabled());
        // Finish still works.
        QVERIFY(h.Button("NextButton")->isEnabled());
    }
}

// Rendering audio takes long enough to need the progress page, which Finish shows until the file
// is written. The page must be up for each change of the bar, and the window closes only after
// 100.
void WizardTest::audioFinishShowsTheRenderOnTheProgressPage() {
    Harness h;
    const std::string pic = WritePicture(dir_, "render.bmp", 40, 6, 4);
    QVERIFY(h.CommandLine({"-W", "-l", "4", "-p", "120", "-o", dir_.File("render.ogg"), pic}));
    h.Open();
    WalkToLastPage(h);
    std::vector<std::pair<int, QString>> seen;
    // The connection is made after the walk, so the values from building the score are not among
    // those seen; what arrives comes from the render.
    QObject::connect(h.Find<QProgressBar>("ProgressBar"), &QProgressBar::valueChanged,
                     [&](int value) { seen.emplace_back(value, h.Page()); });
    h.Next();  // Finish
    QVERIFY(!h.window->isVisible());
    QVERIFY(h.Messages().empty());
    QVERIFY(seen.size() >= 3);
    QCOMPARE(seen.back().first, 100);
    for (const auto& [value, page] : seen) {
        QCOMPARE(page, QStringLiteral("ProgressPage"));
    }
    QVERIFY(std::filesystem::file_size(dir_.File("render.ogg")) > 1000);

    // A render that fails is reported and leaves the window on the last page.
    Harness failing;
    QVERIFY(failing.CommandLine({"-W", "-o", dir_.File("no/such/dir/x.flac"), pic}));
    failing.Open();
    WalkToLastPage(failing);
    // The target directory does not exist, so the file cannot be created. The window must come
    // back from the progress page with its buttons enabled again.
    failing.Next();
    QVERIFY(failing.window->isVisible());
    QCOMPARE(failing.Page(), QStringLiteral("MusPathPage"));
    QCOMPARE(failing.Buttons(), QStringLiteral("PNC"));
    QCOMPARE(failing.Messages().size(), std::size_t{1});
    QVERIFY(failing.Messages()[0].starts_with("Error: Unable to create file"));
}

// See-through pixels are kept apart from the colour they are stored with. Here that colour is
// black and the outline is black too, so mixing them up would show as a filled square.
void WizardTest::droppedGifShowsItsSeeThroughPixelsOnACheckerboard() {
    Harness h;
    QVERIFY(h.CommandLine({"-W"}));
    h.Open();
    // 6 × 4, zoomed 25 times: see-through (stored black) around a black outline and red.
    const std::string sprite = dir_.Write(
        "sprite.gif",
        test::MakeGifPicture(6, 4,
                             test::PixelsFromRows({"..KK..", ".KRRK.", ".KRRK.", "..KK.."}, ".KR",
                                                  {kSeeThrough, test::kBlack, test::kRed}),
                             true));
    h.window->FormDropFiles({Q(sprite)});
    QVERIFY(h.Messages().empty());
    QCOMPARE(h.Buttons(), QStringLiteral("-NC"));
    // Black and red are counted; see-through is not a colour of the palette.
    QCOMPARE(h.state.PaletteCount, 2);
    auto* image = h.Find<BitmapView>("PreviewImage");
    QCOMPARE(image->size(), QSize(6 * 25, 4 * 25));
    const QImage shot = image->grab().toImage();
    // The top-left picture pixel shows light squares of 8 screen pixels; its neighbours' colours.
    // (The playhead's line runs down the middle of column 0, at x 11 and 12.)
    QCOMPARE(shot.pixelColor(3, 3), QColor(0xFF, 0xFF, 0xFF));
    // The board's squares are 8 screen pixels wide whatever the zoom. Point (9, 3) lies in square
    // (1, 0), a dark one, and (9, 11) in square (1, 1), which is light again.
    QCOMPARE(shot.pixelColor(9, 3), QColor(0xCC, 0xCC, 0xCC));
    QCOMPARE(shot.pixelColor(9, 11), QColor(0xFF, 0xFF, 0xFF));
    QCOMPARE(shot.pixelColor(2 * 25 + 3, 3), QColor(0, 0, 0));
    // At zoom 25 the point (53, 28) belongs to picture pixel (2, 1), the first R in the second
    // row.
    QCOMPARE(shot.pixelColor(2 * 25 + 3, 25 + 3), QColor(0xFF, 0, 0));
}

// Writing the output over the picture would destroy the source. Both the picture's own path and a
// second name for the same file must be recognised and refused.
void WizardTest::finishRefusesThePictureItselfAndStaysOnTheLastPage() {
    const std::string pic = WritePicture(dir_, "self.bmp", 6, 3, 2);
    const std::string picture = test::ReadFile(pic);
    // A hard link shares the file but not the name, so comparing paths would not find it; the
    // files themselves have to be compared.
    std::filesystem::create_hard_link(pic, dir_.File("self-link.mus"));
    for (const std::string& output : {pic, dir_.File("self-link.mus")}) {
        Harness h;
        QVERIFY(h.CommandLine({"-W", "-o", output, pic}));
        h.Open();
        WalkToLastPage(h);
        // No answer is armed, so a replace question would hold the test up here.
        h.Next();  // Finish: the error comes before any question about replacing the file
        QVERIFY(h.window->isVisible());
        QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
        QCOMPARE(h.Messages().size(), std::size_t{1});
        QCOMPARE(h.Messages()[0], "Error: The output file \"" + output +
                                      "\" is the picture itself; choose another name for the "
                                      "output.");
        QCOMPARE(test::ReadFile(pic), picture);
    }
}

}  // namespace pictone

namespace pictone {

namespace {

// The score the last page shows, as one text.
QString ScoreText(const Harness& h) {
    // The lines are read from the list the view is showing. Without a list the result is an empty
    // text; otherwise each line, also the last, is followed by a line feed.
    const TextList* lines = h.Find<ScoreView>("MusMemo")->Lines();
    QString text;
    for (std::size_t i = 0; lines != nullptr && i < lines->Count(); ++i) {
        const std::string_view line = (*lines)[i];
        text += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())) + '\n';
    }
    return text;
}

// A picture that is `width` columns wide and `height` rows high, of two colours in stripes.
std::string WriteStripes(const TempDir& dir, const std::string& name, int width, int height) {
    return WritePicture(dir, name, width, height, 2);
}

// The harness with a fake player, on the bitmap page of `picture`, with `args` before it.
void OpenWithFakePlayer(Harness& h, FakePlayer& player, const std::string& picture,
                        std::vector<std::string> args = {}) {
    // The player must be in place before the window is opened. It is borrowed, so the tests
    // declare it before the Harness, which then goes first.
    h.player = &player;
    // The picture is put behind the options and -W before them; args needs to hold nothing but the
    // further settings.
    args.insert(args.begin(), "-W");
    args.push_back(picture);
    QVERIFY(h.CommandLine(args));
    h.Open();
}

}  // namespace

// The playhead is taken from the player's clock, not from a timer of its own, and the preview
// scrolls to keep it in sight. Length 7 at tempo 133 makes a column 240 / 133 / 7 = 0.258 s, or
// about 11368.4 samples, so column starts do not fall on whole samples and the rounding is tested
// too.
void WizardTest::playheadFollowsTheAudioClockAtAnyZoomAndScroll() {
    FakePlayer player;
    Harness h;
    // 300 columns of 9 rows at the minimum size: zoom 11, the panel shows 33 of them.
    OpenWithFakePlayer(h, player, WriteStripes(dir_, "clock.bmp", 300, 9),
                       {"-l", "7", "-p", "133"});
    auto* image = h.Find<BitmapView>("PreviewImage");
    auto* panel = h.Find<QWidget>("PreviewPanel");
    QTRY_VERIFY(h.Button("PlayButton")->isEnabled());
    h.Button("PlayButton")->click();
    QVERIFY(h.window->IsPlaying());
    QCOMPARE(player.startColumn, std::int64_t{0});
    for (const QSize size : {QSize(400, 320), QSize(900, 700), QSize(500, 450)}) {
        h.window->resize(size);
        QTRY_COMPARE(h.window->size(), size);
        const int zoom = image->Zoom();
        // The zoom fills the height above the scroll bar.
        QCOMPARE(zoom, h.Find<QScrollBar>("PreviewScrollBar")->y() / 9);
        // The columns run to the far end and then back to 20, so the view has to scroll in both
        // directions.
        for (const std::int64_t column : {0, 1, 57, 180, 299, 20}) {
            // The fake clock is set by hand and Poll() makes the transport read it at once. The
            // test depends neither on real time nor on the interval of the timer.
            player.HearColumn(column);
            h.window->PlayTransport().Poll();
            QCOMPARE(h.window->PlayTransport().Column(), column);
            QCOMPARE(image->Playhead(), column);
            // In sight: the column lies within the panel, whatever the scroll position was.
            const int x = image->mapTo(panel, QPoint(static_cast<int>(column) * zoom, 0)).x();
            QVERIFY2(x >= 0 && x + zoom <= panel->width(), qPrintable(QString::number(column)));
        }
        // Just before a column's first sample the column before is heard.
        player.clock = ColumnStartSample(player.timing, 100, kSampleRate) - 1;
        // The sample before the start of column 100 still belongs to column 99: a column runs from
        // its first sample up to, but not including, that of the next.
        h.window->PlayTransport().Poll();
        QCOMPARE(h.window->PlayTransport().Column(), std::int64_t{99});
    }
    // The line is drawn in the middle of the column being heard.
    h.window->resize(400, 320);
    QTRY_COMPARE(image->Zoom(), 11);
    player.HearColumn(2);
    h.window->PlayTransport().Poll();
    const QImage shot = image->grab().toImage();
    QCOMPARE(shot.pixelColor(2 * 11 + 4, 5), QColor(Qt::black));
    // The line is made of a black and a white part side by side, so it can be seen on dark and on
    // light pictures. The picture itself stays visible next to it, as the following check near the
    // column's edge shows.
    QCOMPARE(shot.pixelColor(2 * 11 + 5, 5), QColor(Qt::white));
    QVERIFY(shot.pixelColor(2 * 11 + 1, 5) != QColor(Qt::white));
}

// A click is turned into a column by dividing its place in the enlarged image by the zoom. It must
// come out right however far the view is scrolled and whatever the zoom.
void WizardTest::aClickOnThePreviewSeeksToItsColumnAtAnyZoom() {
    FakePlayer player;
    Harness h;
    OpenWithFakePlayer(h, player, WriteStripes(dir_, "click.bmp", 400, 5));
    auto* image = h.Find<BitmapView>("PreviewImage");
    auto* bar = h.Find<QScrollBar>("PreviewScrollBar");
    for (const QSize size : {QSize(400, 320), QSize(800, 600)}) {
        h.window->resize(size);
        QTRY_COMPARE(h.window->size(), size);
        const int zoom = image->Zoom();
        for (const int scroll : {0, 137, bar->maximum()}) {
            bar->setValue(scroll);
            // A click 5 panel pixels into the view, and one on the last pixel of a column.
            for (const int panelX : {5, 3 * zoom - 1 - (scroll % zoom)}) {
                const QPoint at(panelX + scroll, 2);  // in the picture's own pixels
                QTest::mouseClick(image, Qt::LeftButton, {}, at);
                QCOMPARE(h.window->PlayTransport().Column(), std::int64_t{at.x() / zoom});
                QCOMPARE(image->Playhead(), std::int64_t{at.x() / zoom});
            }
        }
    }
    // While playing, the music jumps to the clicked column's first sample.
    h.window->resize(400, 320);
    QTRY_COMPARE(h.window->size(), QSize(400, 320));
    bar->setValue(0);
    h.Button("PlayButton")->click();
    // The count is taken after Play has started, so the single new start seen below comes from the
    // click: seeking while playing starts the player again at the new column.
    const int plays = player.plays;
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(7 * image->Zoom() + 1, 1));
    QCOMPARE(player.plays, plays + 1);
    QCOMPARE(player.startColumn, std::int64_t{7});
    QVERIFY(h.window->IsPlaying());
    // The click also gives the panel the focus, so that the arrow keys work from there on.
    QCOMPARE(h.Find<QWidget>("PreviewPanel")->hasFocus(), true);
}

// There are two ways for playing to end. Stop leaves the playhead at the column last heard, where
// Play resumes; reaching the end of the music sends it back to column 0.
void WizardTest::keysMoveThePlayheadAndPlayResumesWhereItStopped() {
    FakePlayer player;
    Harness h;
    OpenWithFakePlayer(h, player, WriteStripes(dir_, "keys.bmp", 50, 5));
    auto* panel = h.Find<QWidget>("PreviewPanel");
    Transport& transport = h.window->PlayTransport();
    panel->setFocus();
    struct Press {
        Qt::Key key;
        std::int64_t column;
    };
    // The arrows move by one column and stop at both ends: of the 50 columns the last is 49, where
    // Right changes nothing, as Left does at 0.
    for (const Press press :
         {Press{Qt::Key_Right, 1}, Press{Qt::Key_Right, 2}, Press{Qt::Key_Left, 1},
          Press{Qt::Key_End, 49}, Press{Qt::Key_Right, 49}, Press{Qt::Key_Home, 0},
          Press{Qt::Key_Left, 0}, Press{Qt::Key_End, 49}}) {
        QTest::keyClick(panel, press.key);
        QCOMPARE(transport.Column(), press.column);
    }
    // Enter is still Next from the preview.
    QTest::keyClick(panel, Qt::Key_Home);
    // Play starts at the playhead; Stop leaves the playhead where the sound was; Play resumes.
    QTest::keyClick(panel, Qt::Key_Right);
    h.Button("PlayButton")->click();
    QCOMPARE(player.startColumn, std::int64_t{1});
    player.HearColumn(23);
    // Nothing polls between setting the clock and this click, so stopping has to read the clock
    // itself to arrive at column 23.
    h.Button("PlayButton")->click();
    QVERIFY(!h.window->IsPlaying());
    QCOMPARE(transport.Column(), std::int64_t{23});
    QCOMPARE(h.Find<BitmapView>("PreviewImage")->Playhead(), std::int64_t{23});
    h.Button("PlayButton")->click();
    QCOMPARE(player.startColumn, std::int64_t{23});
    // Home while playing jumps back to the start.
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_Home);
    QCOMPARE(player.startColumn, std::int64_t{0});
    // Played to the end: the playhead returns to the start.
    player.HearColumn(49);
    // The player has stopped on its own, without a click on Stop. The next poll notices this and
    // treats it as the end of the music.
    player.playing = false;
    transport.Poll();
    QVERIFY(!h.window->IsPlaying());
    QCOMPARE(transport.Column(), std::int64_t{0});
    QCOMPARE(h.Button("PlayButton")->text(), Q(h.texts[Res::resplaybuttoncaption]));
    // Escape stops playing and cancels.
    h.Button("PlayButton")->click();
    QVERIFY(player.playing);
    QTest::keyClick(panel, Qt::Key_Escape);
    QVERIFY(!player.playing);
    QVERIFY(!h.window->isVisible());
}

// Space is a shortcut for Play with lower rank than the control that has the focus: buttons and
// check boxes use it themselves, while the preview and the read-only path have no use for it.
void WizardTest::spacePlaysUnlessTheFocusedControlUsesSpace() {
    FakePlayer player;
    Harness h;
    OpenWithFakePlayer(h, player, WriteStripes(dir_, "space.bmp", 20, 5));
    auto* panel = h.Find<QWidget>("PreviewPanel");
    // On the preview and on the read-only path, Space plays and stops.
    for (QWidget* focus : {panel, static_cast<QWidget*>(h.Find<QLineEdit>("BitmapPathEdit"))}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Space);
        QVERIFY(h.window->IsPlaying());
        QTest::keyClick(focus, Qt::Key_Space);
        QVERIFY(!h.window->IsPlaying());
    }
    // A button reached by the keyboard presses itself: the browse button opens its dialog.
    QPushButton* browse = h.Button("BrowsBitmapPathButton");
    browse->setFocus();
    QTest::keyClick(browse, Qt::Key_Space);
    // A dialog request shows that the browse button took the key; no answer is queued, so the
    // dialog counts as cancelled.
    QCOMPARE(h.requests.size(), std::size_t{1});
    QVERIFY(!h.window->IsPlaying());
    // So does the check box on its page (which shows no picture: Space never plays there).
    h.Next();
    auto* box = h.Find<QCheckBox>("UseTransparentColorCheckBox");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(box->isChecked());
    QVERIFY(!h.window->IsPlaying());
}

// There is one preview with one Play button, and it moves from page to page. The music goes on
// between two pages that both show the picture and stops on a page that does not, where there
// would be no button to stop it.
void WizardTest::playIsOnEveryPageThatShowsThePicture() {
    FakePlayer player;
    Harness h;
    OpenWithFakePlayer(h, player, WriteStripes(dir_, "pages.bmp", 30, 6),
                       {"-o", dir_.File("pages.mus")});
    auto* panel = h.Find<QWidget>("PreviewPanel");
    QPushButton* play = h.Button("PlayButton");
    // The order of the walk with the check box ticked, and whether the page shows the picture.
    const std::pair<const char*, bool> pages[] = {
        {"BitmapPathPage", true},       {"UseTransparentColorPage", false},
        {"TransparentColorPage", true}, {"OffsetPage", true},
        {"NoteTypePage", false},        {"MusPathPage", true},
    };
    for (const auto& [page, shows] : pages) {
        QCOMPARE(h.Page(), QString::fromLatin1(page));
        QCOMPARE(panel->isVisible(), shows);
        if (shows) {
            // The panel is handed to the page that shows it, so its parent must be the current
            // page.
            QCOMPARE(panel->parentWidget(), h.window->CurrentPage());
            QVERIFY(play->isVisible() && play->isEnabled());
            // The offset page follows the colour page: the music plays on there.
            QCOMPARE(h.window->IsPlaying(), h.Page() == QStringLiteral("OffsetPage"));
            // On the offset page the music is still running from the page before, and a click
            // would stop it. It is started only where it is silent.
            if (!h.window->IsPlaying()) {
                play->click();
            }
            QVERIFY2(h.window->IsPlaying(), page);
        } else {
            QVERIFY2(!h.window->IsPlaying(), page);  // leaving the picture stops the music
        }
        if (h.Page() == QStringLiteral("UseTransparentColorPage")) {
            h.Find<QCheckBox>("UseTransparentColorCheckBox")->setChecked(true);
        }
        if (h.Page() != QStringLiteral("MusPathPage")) {
            h.Next();
        }
    }
    // Playing on, from page to page that shows the picture, with what Next wrote: the colour
    // page's choice is heard at once, before Next.
    h.Prev();
    h.Prev();
    h.Prev();
    QCOMPARE(h.Page(), QStringLiteral("TransparentColorPage"));
    play->click();
    QVERIFY(h.window->IsPlaying());
    const int plays = player.plays;
    h.Find<QListWidget>("TransparentColorListBox")->setCurrentRow(1);
    // A new choice in the list starts the player once more with the changed notes, so it can be
    // heard before it is decided on.
    QCOMPARE(player.plays, plays + 1);
    QCOMPARE(h.state.TransparentIndex, 0);  // only Next writes it
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    QVERIFY(h.window->IsPlaying());
    QCOMPARE(h.state.TransparentIndex, 1);
}

// The legend must agree with the score: the silent colour gets no track, and the others are
// lettered from the brightest down, with equal brightness keeping palette order. Each pixel counts
// as one note, so the two reds side by side in the top row are two of red's three notes.
void WizardTest::colourLegendNamesTracksSilenceAndNotes() {
    FakePlayer player;  // outlives the window that plays on it
    Harness h;
    // A 4 × 2 picture: white, red, red, black on top; white, white, blue, red below. Palette
    // order (column by column): white, red, blue, black.
    const std::vector<Colour> pixels = {0xFFFFFF, 0x0000FF, 0x0000FF, 0x000000,
                                        0xFFFFFF, 0xFFFFFF, 0xFF0000, 0x0000FF};
    const std::string pic = dir_.Write("legend.bmp", test::MakeBmp24(4, 2, pixels));
    OpenWithFakePlayer(h, player, pic, {"-T"});
    h.Next();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("TransparentColorPage"));
    QListWidget* list = h.Find<QListWidget>("TransparentColorListBox");
    // The legend's text is stored in each item under a role of its own, beside the colour under
    // Qt::UserRole, so it can be read without looking at what is painted.
    auto legend = [&] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) {
            texts << list->item(i)->data(Qt::UserRole + 1).toString();
        }
        return texts;
    };
    // White silent: red (brightness 255) and blue (255) keep palette order, black is last.
    QCOMPARE(list->item(0)->text(), QStringLiteral("R:FF G:FF B:FF"));
    QCOMPARE(legend(),
             (QStringList{"silent", "track A, 3 notes", "track B, 1 note", "track C, 1 note"}));
    // The picture is on the page; a click on its black pixel makes black the silent colour.
    auto* image = h.Find<BitmapView>("PreviewImage");
    QVERIFY(image->isVisible());
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(3 * image->Zoom() + 1, 1));
    // The picture leads the list: the click selects the row of the colour under it, just as the
    // list changes the picture further down.
    QCOMPARE(list->currentRow(), 3);
    QCOMPARE(legend(),
             (QStringList{"track A, 3 notes", "track B, 3 notes", "track C, 1 note", "silent"}));
    // The picture follows the list: the silent colour's pixels show the checkerboard.
    const QImage shot = image->grab().toImage();
    const int zoom = image->Zoom();
    QVERIFY(shot.pixelColor(3 * zoom + 1, 1) != QColor(Qt::black));
    // White is a track again now and must be painted as itself, no longer as see-through.
    QCOMPARE(shot.pixelColor(0, 1), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(1 * zoom + 1, 1), QColor(0xFF, 0, 0));
    // The list leads as well: choosing red names white A.
    list->setCurrentRow(1);
    QCOMPARE(legend(),
             (QStringList{"track A, 3 notes", "silent", "track B, 1 note", "track C, 1 note"}));
    // The score agrees with the legend.
    h.Next();
    h.Next();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    const QString score = ScoreText(h);
    // The score writes its colours as RRGGBB, unlike the Colour values above with red in the low
    // byte. B(0000FF) is therefore the blue that was put in as 0xFF0000. Red is missing because it
    // is the silent one.
    QVERIFY(score.contains(QStringLiteral("A(FFFFFF) B(0000FF) C(000000)")));
    // A dropped picture brings its own counts.
    const std::string other =
        dir_.Write("legend2.bmp", test::MakeBmp24(3, 1, {0x000000, 0xFFFFFF, 0xFFFFFF}));
    // The drop leads back to the first page. The box is still ticked, so two steps reach the
    // colour page again, where black, the first colour of the new palette, is silent.
    h.window->FormDropFiles({Q(other)});
    h.Next();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("TransparentColorPage"));
    QCOMPARE(legend(), (QStringList{"silent", "track A, 2 notes"}));
}

void WizardTest::offsetPageNamesTheNotesOfItsRows() {
    FakePlayer player;  // outlives the window that plays on it
    Harness h;
    // Nine rows, as the heart: at offset 0 it plays G9 down to F8.
    OpenWithFakePlayer(h, player, WriteStripes(dir_, "offset.bmp", 11, 9));
    h.Next();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    QLabel* info = h.Find<QLabel>("OffsetInfoLabel");
    QCOMPARE(info->text(),
             Q(FormatText(h.texts[Res::resoffsetrows], {"G9", "12.5 kHz", "F8", "5.6 kHz"}) + "\n" +
               h.texts[Res::resoffsetabovec8] + "\n" +
               FormatText(h.texts[Res::resoffsetmiddlec], {"35"})));
    // Lowered by 34 steps the top row is A4, 440 Hz, the bottom row eight steps lower; no note
    // about C8 below it.
    h.Find<Spinner>("OffsetUpDown")->setValue(34);
    QCOMPARE(info->text(),
             Q(FormatText(h.texts[Res::resoffsetrows], {"A4", "440 Hz", "G3", "196 Hz"})));
    h.Find<Spinner>("OffsetUpDown")->setValue(66);
    QCOMPARE(info->text(),
             Q(FormatText(h.texts[Res::resoffsetrows], {"D0", "18.4 Hz", "C-1", "8.2 Hz"})));
    // Changing the offset while playing is heard at once.
    h.Button("PlayButton")->click();
    const int plays = player.plays;
    h.Find<Spinner>("OffsetUpDown")->setValue(10);
    QCOMPARE(player.plays, plays + 1);
    QCOMPARE(h.state.TopOffset, 0);
}

namespace {

// Replaces `path` as most editors save: a new file beside it, renamed over it.
void SaveByRename(const TempDir& dir, const std::string& path, const std::string& content) {
    // The temporary file is made in the same directory, so the rename stays within one file system
    // and replaces the old file in a single step. The name then stands for a different file, which
    // a watch on the old one alone would miss.
    const std::string temporary = dir.Write("saving.tmp", content);
    QVERIFY(std::rename(temporary.c_str(), path.c_str()) == 0);
}

// A 4 × 2 picture of the colours given row by row.
std::string Bmp(std::vector<Colour> pixels, int width = 4, int height = 2) {
    // The number of colours has to be width × height; the default sizes fit lists of eight.
    return test::MakeBmp24(width, height, pixels);
}

}  // namespace

// A picture saved by another program is read again without being asked for, and each setting is
// kept as long as it still has a meaning in the new picture. The silent colour is followed by its
// value, not by its number in the palette.
void WizardTest::savedPictureIsReloadedKeepingSettingsThatStillApply() {
    FakePlayer player;  // outlives the window that plays on it
    Harness h;
    const std::vector<Colour> first = {0xFFFFFF, 0x0000FF, 0x0000FF, 0x000000,
                                       0xFFFFFF, 0xFFFFFF, 0xFF0000, 0x0000FF};
    const std::string pic = dir_.Write("reload.bmp", Bmp(first));
    OpenWithFakePlayer(h, player, pic, {"-T", "-O", "20"});
    // The window sends this signal once a reload is over, and its argument tells whether the
    // picture could be read. Waiting for it spares the test any guess at how long the watching
    // takes.
    QSignalSpy reloaded(h.window.get(), &TPtnWizard::pictureReloaded);
    auto* image = h.Find<BitmapView>("PreviewImage");
    // Choose black as silent, play from column 2.
    h.Next();
    h.Next();
    h.Find<QListWidget>("TransparentColorListBox")->setCurrentRow(3);
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    QCOMPARE(h.state.TransparentIndex, 3);
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(2 * image->Zoom() + 1, 1));
    h.Button("PlayButton")->click();
    QCOMPARE(player.startColumn, std::int64_t{2});

    // Saved by rename, six columns wide, black still in it (at another palette place): kept,
    // and playing goes on from the same column with the new music.
    const int plays = player.plays;
    SaveByRename(dir_, pic,
                 Bmp({0x000000, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0x000000,
                      0x000000, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF},
                     6, 2));
    QVERIFY(reloaded.wait(5000));
    // Taking the signal out of the list leaves it empty, so the next wait and the next look at the
    // first entry belong to the next save.
    QCOMPARE(reloaded.takeFirst().at(0).toBool(), true);
    QCOMPARE(image->Picture().Width(), 6);
    // Black was entry 3 and now comes first in the palette, so the index must have changed for
    // this lookup to give black again.
    QCOMPARE(h.state.Palette[static_cast<std::size_t>(h.state.TransparentIndex)], Colour{0x000000});
    QCOMPARE(h.state.TopOffset, 20);
    QCOMPARE(h.Find<Spinner>("OffsetUpDown")->value(), 20);
    QCOMPARE(h.Find<QLabel>("PreviewStatusLabel")->text(), QString());
    QVERIFY(h.window->IsPlaying());
    // One new start is expected: the reload replaces the notes in the player but takes up the
    // music at the same column. The count of six columns below shows that the notes are the new
    // ones.
    QCOMPARE(player.plays, plays + 1);
    QCOMPARE(player.startColumn, std::int64_t{2});
    QCOMPARE(player.notes->Columns(), std::int64_t{6});

    // Rewritten in place, 74 rows high and without black: the offset no longer fits (0) and the
    // silent colour is the first again.
    std::vector<Colour> tall(4 * 74, 0x00FF00);
    // One pixel of another colour gives the picture a second palette entry. With 74 rows the
    // offset can be at most 1, so the 20 set before no longer fits.
    tall[5] = 0xFF00FF;
    {
        // Opening for writing empties the same file and fills it again, unlike the rename above.
        // It is closed before the wait, so the contents are complete on disk by the time the test
        // goes back to the event loop.
        std::FILE* file = std::fopen(pic.c_str(), "wb");
        QVERIFY(file != nullptr);
        const std::string bytes = Bmp(tall, 4, 74);
        QCOMPARE(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }
    QVERIFY(reloaded.wait(5000));
    QCOMPARE(reloaded.takeFirst().at(0).toBool(), true);
    QCOMPARE(image->Picture().Height(), 74);
    QCOMPARE(h.state.TopOffset, 0);
    QCOMPARE(h.state.TransparentIndex, 0);
    QCOMPARE(h.Find<Spinner>("OffsetUpDown")->value(), 0);
    QVERIFY(h.Messages().empty());
}

// A file caught half written is not an error to interrupt the user with. The window keeps the last
// good picture and score and explains itself in the status line, without a message box, until a
// readable version arrives.
void WizardTest::brokenSaveKeepsTheLastPictureAndSaysWhy() {
    FakePlayer player;  // outlives the window that plays on it
    Harness h;
    const std::string pic = dir_.Write("broken.bmp", Bmp({1, 2, 3, 4, 5, 6, 7, 8}));
    OpenWithFakePlayer(h, player, pic, {"-o", dir_.File("broken.mus")});
    QSignalSpy reloaded(h.window.get(), &TPtnWizard::pictureReloaded);
    WalkToLastPage(h);
    const QString score = ScoreText(h);
    // Half written: the first 40 bytes.
    const std::string whole = Bmp({9, 9, 9, 9, 9, 9, 9, 9}, 4, 2);
    // A bitmap's two headers take 54 bytes, so 40 bytes end inside them and there is not even a
    // complete size to go by.
    SaveByRename(dir_, pic, whole.substr(0, 40));
    QVERIFY(reloaded.wait(5000));
    QCOMPARE(reloaded.takeFirst().at(0).toBool(), false);
    QCOMPARE(h.Find<BitmapView>("PreviewImage")->Picture().Pixel(0, 0), Colour{1});
    QCOMPARE(h.Find<QLabel>("PreviewStatusLabel")->text(),
             Q(FormatText(h.texts[Res::resreloadfailed], {h.texts[Res::resewrongimageformat]})));
    QVERIFY(h.Find<QLabel>("PreviewStatusLabel")->isVisible());
    QVERIFY(h.Messages().empty());  // no box
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    QCOMPARE(ScoreText(h), score);
    // Once the save is complete the new picture comes, the score is built again and the line
    // goes.
    SaveByRename(dir_, pic, whole);
    QVERIFY(reloaded.wait(5000));
    QCOMPARE(reloaded.takeFirst().at(0).toBool(), true);
    QCOMPARE(h.Find<BitmapView>("PreviewImage")->Picture().Pixel(0, 0), Colour{9});
    QCOMPARE(h.Find<QLabel>("PreviewStatusLabel")->text(), QString());
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    // The reload happened on the last page, so the score had to be built again there, without a
    // walk through the pages. The output path is left as it was.
    QVERIFY(ScoreText(h) != score);
    QCOMPARE(h.Find<QLineEdit>("MusPathEdit")->text(), Q(dir_.File("broken.mus")));
}

void WizardTest::exportWritesTheBatchFileAndTheWindowStays() {
    FakePlayer player;  // outlives the window that plays on it
    Harness h;
    const std::string pic = WritePicture(dir_, "export.bmp", 12, 5, 3);
    OpenWithFakePlayer(h, player, pic, {"-T", "-o", dir_.File("export.mus")});
    WalkToLastPage(h);
    QPushButton* exportButton = h.Button("ExportButton");
    QVERIFY(exportButton->isVisible() && exportButton->isEnabled());
    const std::string midi = dir_.File("export-wizard.mid");
    h.answers.push_back(Q(midi));
    exportButton->click();
    QCOMPARE(h.requests.back().title, Q(h.texts[Res::resexportdialogtitle]));
    QCOMPARE(h.requests.back().kind, FileDialogRequest::Kind::Save);
    // Every kind that Finish writes, sheet music too, as the Browse dialog offers them.
    QCOMPARE(
        h.requests.back().filters,
        (QStringList{QStringLiteral("Muse Data File (*.mus)"),
                     QStringLiteral("MIDI File (*.mid *.midi)"),
                     QStringLiteral("Audio File (*.wav *.flac *.ogg *.opus *.mp3 *.aiff *.aif)"),
                     QStringLiteral("MusicXML File (*.musicxml *.mxl *.xml)"),
                     QStringLiteral("All Files (*)")}));
    QVERIFY(OffersEveryWrittenKind(h.requests.back().filters));
    QVERIFY(h.window->isVisible());
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    QCOMPARE(h.state.OutputPath, dir_.File("export.mus"));  // Finish still saves the score
    QCOMPARE(h.Find<QLineEdit>("MusPathEdit")->text(), Q(dir_.File("export.mus")));
    // The same bytes as the batch conversion writes.
    const std::string batch = dir_.File("export-batch.mid");
    const test::ProgramResult run = test::RunProgram({"-T", "-o", batch, pic});
    QCOMPARE(run.status, 0);
    QCOMPARE(test::ReadFile(midi), test::ReadFile(batch));
    // A cancelled dialog writes nothing; Finish then saves the score and closes.
    exportButton->click();
    h.Next();
    QVERIFY(!h.window->isVisible());
    QVERIFY(std::filesystem::exists(dir_.File("export.mus")));
}

// A range of columns and a repeat count from the command line: the last page offers them for
// MIDI, audio and MusicXML files, named as they fit the picture; Export and Finish write what it
// says, as the batch run of the command line shown does. Without them the choice is not shown.
void WizardTest::exportOffersTheRunsRangeOfColumnsWithItsRepeats() {
    const std::string pic = WritePicture(dir_, "range.bmp", 12, 5, 3);
    {
        FakePlayer player;
        Harness plain;
        OpenWithFakePlayer(plain, player, pic, {"-o", dir_.File("plain.mid")});
        WalkToLastPage(plain);
        QVERIFY(!plain.Find<QCheckBox>("LoopExportCheckBox")->isVisible());
        QVERIFY(!plain.Find<QLineEdit>("CommandLineEdit")->text().contains(QStringLiteral("-C")));
    }
    FakePlayer player;
    Harness h;
    OpenWithFakePlayer(h, player, pic,
                       {"-H", "-C", "3-9", "-r", "3", "-o", dir_.File("range.mid")});
    WalkToLastPage(h);
    auto* check = h.Find<QCheckBox>("LoopExportCheckBox");
    auto* repeats = h.Find<QSpinBox>("LoopRepeatsSpinBox");
    auto* commandLine = h.Find<QLineEdit>("CommandLineEdit");
    QVERIFY(check->isVisible() && check->isChecked() && repeats->isVisible());
    QCOMPARE(check->text(), QStringLiteral("Only col&umns 3 to 9, played"));
    QCOMPARE(repeats->value(), 3);
    QCOMPARE(repeats->suffix(), QStringLiteral(" times"));
    QVERIFY(commandLine->text().contains(QStringLiteral(" -C 3-9 -r 3 ")));
    // The row sits above the command line, clear of the picture and the score.
    QVERIFY(check->geometry().bottom() < commandLine->geometry().top());
    QVERIFY(!check->geometry().intersects(h.Find<QWidget>("MusMemo")->geometry()));

    const auto batch = [&](const std::string& name, std::vector<std::string> options) {
        const std::string path = dir_.File(name);
        options.insert(options.end(), {"-o", path, pic});
        const test::ProgramResult run = test::RunProgram(options);
        return run.status == 0 ? test::ReadFile(path) : std::string();
    };
    // Twice, through Export.
    repeats->setValue(2);
    QVERIFY(commandLine->text().contains(QStringLiteral(" -C 3-9 -r 2 ")));
    const std::string exported = dir_.File("exported.musicxml");
    h.answers.push_back(Q(exported));
    h.Button("ExportButton")->click();
    QCOMPARE(test::ReadFile(exported), batch("batch.musicxml", {"-H", "-C", "3-9", "-r", "2"}));
    // The whole picture, through Finish.
    check->setChecked(false);
    QVERIFY(!repeats->isEnabled());
    QVERIFY(!commandLine->text().contains(QStringLiteral("-C")));
    QVERIFY(!commandLine->text().contains(QStringLiteral("-r")));
    h.Next();
    QVERIFY(!h.window->isVisible());
    const std::string whole = test::ReadFile(dir_.File("range.mid"));
    QVERIFY(!whole.empty());
    QVERIFY(whole == batch("whole.mid", {"-H"}));
    QVERIFY(whole != batch("ranged.mid", {"-H", "-C", "3-9"}));
}

void WizardTest::playFromAClickedColumnPlaysTheRenderingFromThere() {
    const auto audio = TestAudio::Recording();
    Harness h;
    h.audio = audio->Output();
    const std::string pic = WritePicture(dir_, "seek.bmp", 8, 4, 3);
    QVERIFY(h.CommandLine({"-W", "-l", "16", "-p", "90", pic}));
    h.Open();
    QTRY_VERIFY(h.Button("PlayButton")->isEnabled());
    auto* image = h.Find<BitmapView>("PreviewImage");
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(5 * image->Zoom() + 2, 3));
    QCOMPARE(h.window->PlayTransport().Column(), std::int64_t{5});
    h.Button("PlayButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!h.window->IsPlaying(), 30000);
    // The rendering of the same notes from column 5 on, as a WAV file would hold it from there.
    MusicTiming timing;
    QVERIFY(MusicTimingOf(h.engine, timing));
    std::unique_ptr<NoteSource> notes =
        MakeScoreNotes(*h.state.Picture, PaletteOf(h.state), SettingsOf(h.state), timing);
    Synthesiser synthesiser(*notes, timing, kSampleRate, 5);
    std::vector<std::int16_t> expected(
        static_cast<std::size_t>(synthesiser.TotalSamples() - synthesiser.Position()));
    QCOMPARE(synthesiser.Render(expected), expected.size());
    const std::string bytes(reinterpret_cast<const char*>(expected.data()), expected.size() * 2);
    const std::string recorded = audio->Recorded();
    const std::size_t at = recorded.find(bytes);
    QVERIFY(at != std::string::npos);
    QVERIFY(recorded.find_first_not_of('\0') >= at);
    QVERIFY(h.Messages().empty());
}

}  // namespace pictone

// The macro supplies main() with a QApplication, which the widgets need. The moc file is included
// at the end because the Q_OBJECT class is defined in this source file and not in a header;
// without it the class would lack its meta-object code when linking.
QTEST_MAIN(pictone::WizardTest)
#include "wizard_test.moc"
