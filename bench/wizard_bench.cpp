// wizard_bench: times the wizard's build on Qt's offscreen platform.
//
//   wizard_bench PICTURE.bmp
//
// Loads the picture as the command line does, opens the wizard, walks to the note-type page and
// clicks Next: the score is built on the progress page and shown on the output page. Prints, in
// seconds unless marked:
//   build_to_shown  from the click until the output page shows the score, painted
//   memo_shown      of that, from the build's last progress report until the memo is painted
//   max_event_gap   the longest time window events waited during the build (a 10 ms timer's
//                   largest gap)
//   events_s        of the build, the time the progress handler spent letting events run
//   score_MB, peak_rss_MB, build_rss_MB (the peak less what the window held before the build:
//                   the memory of the shown score), picture_MB (the picture's one byte a pixel)
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/commandlineoptions.h"
#include "engine/bitmaploader.h"
#include "engine/converterstate.h"
#include "wizard/ptnwizard.h"
#include "wizard/scoreview.h"

using namespace pictone;

namespace {

// The process's resident memory now, from /proc/self/statm.
double ResidentMB() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PICTURE.bmp\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    CommandLineOptions options;
    RunSettings settings;
    ConverterState state;
    ResStrs texts;
    InitProgramState(options, settings, state);
    ConsoleOutput console;
    Messages messages(console, settings);
    const AppContext engine{state, options, texts, messages};
    if (!LoadBitmap(engine, argv[1])) {
        return 1;
    }

    TPtnWizard window(engine);
    window.show();
    QApplication::processEvents();
    auto* next = window.findChild<QPushButton*>(QStringLiteral("NextButton"));
    while (window.CurrentPage()->objectName() != QStringLiteral("NoteTypePage")) {
        next->click();
    }
    QApplication::processEvents();

    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 maxGap = 0;
    std::int32_t percentNow = -1;
    std::int32_t gapPercent = -1;  // the progress when the longest wait ended
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick >= 0) {
            if (now - lastTick > maxGap) {
                maxGap = now - lastTick;
                gapPercent = percentNow;
            }
        }
        lastTick = now;
    });
    const ProgressHook hook = state.OnProgress;
    qint64 lastReport = 0;
    QElapsedTimer inEvents;
    qint64 eventsNs = 0;  // time the handler spent in calls that changed the percentage
    state.OnProgress = [&](std::int32_t percent) {
        if (percent == percentNow) {
            hook(percent);
            return;
        }
        percentNow = percent;
        inEvents.start();
        hook(percent);
        eventsNs += inEvents.nsecsElapsed();
        if (percent == 100) {
            lastReport = clock.elapsed();
        }
    };

    const double rssBeforeMB = ResidentMB();
    clock.start();
    ticker.start();
    next->click();
    ticker.stop();
    window.repaint();  // the output page with the memo, painted
    const qint64 shown = clock.elapsed();
    if (window.CurrentPage()->objectName() != QStringLiteral("MusPathPage")) {
        std::fprintf(stderr, "the output page did not show\n");
        return 1;
    }

    std::size_t scoreBytes = 0;
    for (const std::string_view piece : state.ScoreLines->Pieces()) {
        scoreBytes += piece.size();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double pictureMB =
        static_cast<double>(state.Picture->Width()) * state.Picture->Height() / 1048576.0;
    std::printf("build_to_shown %.3f\nmemo_shown %.3f\nmax_event_gap_ms %lld\ngap_at_percent %d\n",
                shown / 1000.0, (shown - lastReport) / 1000.0, static_cast<long long>(maxGap),
                gapPercent);
    std::printf("events_s %.3f\n", static_cast<double>(eventsNs) / 1e9);
    std::printf("score_MB %.1f\npeak_rss_MB %.1f\nbuild_rss_MB %.1f\npicture_MB %.1f\n",
                scoreBytes / 1048576.0, usage.ru_maxrss / 1024.0,
                usage.ru_maxrss / 1024.0 - rssBeforeMB, pictureMB);
    return 0;
}
