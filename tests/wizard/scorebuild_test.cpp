// The wizard's build of a large score on Qt's offscreen platform: tokens made ahead on other
// threads, every column reported to the progress page on the window's own thread, the memo showing
// every line, and Finish saving the bytes the batch conversion writes.
#include <QCheckBox>
#include <QProgressBar>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <cstdint>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wizard/scoreview.h"
#include "wizard_harness.h"

namespace pictone {
namespace {

using test::Harness;
using test::Q;
using test::TempDir;

// width × 75 pixels of 16 colours whose columns mostly differ (chords that change all the time),
// with stretches where columns repeat, as held notes do.
std::string BusyPicture(const TempDir& dir, int width) {
    constexpr int kHeight = 75;
    std::vector<Colour> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < width; ++x) {
            const int column = (x / 1000) % 3 == 0 ? x / 8 : x;  // every third thousand repeats
            const auto colour = static_cast<std::uint32_t>((column * 7 + y * 5 + column / 3) % 16);
            pixels.push_back(static_cast<Colour>(colour * 0x0F0B07));
        }
    }
    return dir.Write("busy.bmp", test::MakeBmp24(width, kHeight, pixels));
}

}  // namespace

class ScoreBuildTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void aLargeScoreReportsEveryColumnHereShowsEveryLineAndSavesTheBatchBytes();

  private:
    TempDir dir_;
    TempDir config_;
};

void ScoreBuildTest::initTestCase() {
    // Nothing the wizard remembered of a picture reaches this test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(config_.path()));
}

void ScoreBuildTest::aLargeScoreReportsEveryColumnHereShowsEveryLineAndSavesTheBatchBytes() {
    // 40,000 columns of 16 tracks: several blocks of columns a track, enough for more threads.
    const int width = 40000;
    const std::string pic = BusyPicture(dir_, width);
    const std::string saved = dir_.File("busy-wizard.mus");
    Harness h;
    QVERIFY(h.CommandLine({"-W", "-o", saved, pic}));
    h.Open();
    h.WalkTo("UseTransparentColorPage");
    QCOMPARE(h.Page(), QStringLiteral("UseTransparentColorPage"));
    h.Find<QCheckBox>("UseTransparentColorCheckBox")->setChecked(false);
    h.WalkTo("NoteTypePage");
    QCOMPARE(h.Page(), QStringLiteral("NoteTypePage"));

    const ProgressHook hook = h.state.OnProgress;
    std::vector<std::int32_t> progress;
    bool elsewhere = false;
    h.state.OnProgress = [&](std::int32_t percent) {
        elsewhere = elsewhere || QThread::currentThread() != h.window->thread();
        progress.push_back(percent);
        hook(percent);
    };
    h.Next();
    h.state.OnProgress = hook;
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    QVERIFY(!elsewhere);
    QCOMPARE(h.state.NoteColourCount, 16);
    // Once per column per track, the percentage done each time.
    const std::int64_t total = std::int64_t{width} * h.state.NoteColourCount;
    QCOMPARE(static_cast<std::int64_t>(progress.size()), total);
    for (std::int64_t done = 1; done <= total; done += 997) {
        QCOMPARE(static_cast<std::int64_t>(progress[static_cast<std::size_t>(done - 1)]),
                 done * 100 / total);
    }
    QCOMPARE(progress.back(), 100);
    QCOMPARE(h.Find<QProgressBar>("ProgressBar")->value(), 100);
    QCOMPARE(h.Find<ScoreView>("MusMemo")->LineCount(), h.state.ScoreLines->Count());
    QVERIFY(h.state.ScoreLines->Count() > 1000);

    h.Next();  // Finish
    QVERIFY(!h.window->isVisible());
    QVERIFY(h.Messages().empty());
    const std::string batchOut = dir_.File("busy-batch.mus");
    const test::ProgramResult batch = test::RunProgram({"-o", batchOut, pic});
    QCOMPARE(batch.status, 0);
    const std::string expected = test::ReadFile(batchOut);
    QVERIFY(!expected.empty());
    QVERIFY(test::ReadFile(saved) == expected);
}

}  // namespace pictone

QTEST_MAIN(pictone::ScoreBuildTest)
#include "scorebuild_test.moc"
