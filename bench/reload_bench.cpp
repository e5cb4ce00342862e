// reload_bench: times the wizard as an instrument, on Qt's offscreen platform.
//
//   reload_bench reload WIDTH [ROUNDS] [HEIGHT]   from the rename of a saved picture to its sound
//   reload_bench playhead SECONDS        the playhead against the audio clock while playing
//
// reload: an 8-colour picture WIDTH columns wide and HEIGHT rows high (16 unless given) is open on
// the first page and playing; each round saves a changed picture as editors do (written beside it,
// renamed over it) and waits until the player is handed the new music. Prints each round's time,
// then the median and the largest, in milliseconds. The player stands in for the device: the time
// ends where the device would be given its first samples (opening the device is the same on every
// Play).
//
// playhead: plays a 5,000-column picture (a 32nd note at 125 a minute, 60 ms a column) with a
// player whose clock runs in real time, and every 2 ms compares the column the preview draws
// with the column the clock is in. Prints the largest difference in columns and how often the
// two differed.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commandlineoptions.h"
#include "engine/bitmaploader.h"
#include "engine/converterstate.h"
#include "picturegen.h"
#include "playback/player.h"
#include "sound/synthesiser.h"
#include "wizard/bitmapview.h"
#include "wizard/ptnwizard.h"

using namespace pictone;
using Clock = std::chrono::steady_clock;

namespace {

// A device that plays in real time: its clock runs from the start column's first sample.
class RealTimePlayer final : public Player {
  public:
    bool Ready() const override { return true; }
    bool Available() override { return true; }
    bool Play(std::unique_ptr<NoteSource> music, const MusicTiming& timing,
              std::int64_t first) override {
        lastPlay = Clock::now();
        notes = std::move(music);
        start_ = lastPlay;
        startSample_ = ColumnStartSample(timing, first, kSampleRate);
        playing_ = true;
        ++plays;
        return true;
    }
    void Stop() override { playing_ = false; }
    bool Playing() const override { return playing_; }
    std::int64_t HeardSample() const override {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
        return startSample_ + elapsed * kSampleRate / 1'000'000'000;
    }
    std::string Error() const override { return {}; }

    std::unique_ptr<NoteSource> notes;
    Clock::time_point lastPlay;
    int plays = 0;

  private:
    Clock::time_point start_;
    std::int64_t startSample_ = 0;
    bool playing_ = false;
};

struct Session {
    Session() { InitProgramState(options, settings, state); }
    CommandLineOptions options;
    RunSettings settings;
    ConverterState state;
    ResStrs texts;
    ConsoleOutput console;
    Messages messages{console, settings};
    AppContext engine{state, options, texts, messages};
};

int Reload(int width, int rounds, int height) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pictone-reload-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string pic = (dir / "picture.bmp").string();
    const std::string a = (dir / "a.bmp").string();
    const std::string b = (dir / "b.bmp").string();
    if (!bench::WritePicture(width, height, 8, a) || !bench::WritePicture(width, height, 9, b)) {
        return 1;
    }
    std::filesystem::copy_file(a, pic);
    Session session;
    if (!LoadBitmap(session.engine, pic)) {
        return 1;
    }
    RealTimePlayer player;
    TPtnWizard window(session.engine, RunFileDialog, player);
    window.show();
    QApplication::processEvents();
    window.findChild<QPushButton*>(QStringLiteral("PlayButton"))->click();
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const std::string saving = (dir / "picture.bmp.saving").string();
        std::filesystem::copy_file(round % 2 == 0 ? b : a, saving);
        QApplication::processEvents();
        const int plays = player.plays;
        const Clock::time_point saved = Clock::now();
        std::filesystem::rename(saving, pic);
        QElapsedTimer waited;
        waited.start();
        while (player.plays == plays && waited.elapsed() < 20000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        if (player.plays == plays || player.notes->Columns() != width) {
            std::fprintf(stderr, "round %d: no new sound\n", round);
            return 1;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(player.lastPlay - saved).count();
        times.push_back(ms);
        std::printf("round %d: %.1f ms\n", round, ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("reload_to_sound width=%d height=%d median_ms=%.1f max_ms=%.1f\n", width, height,
                times[times.size() / 2], times.back());
    std::filesystem::remove_all(dir);
    return 0;
}

int Playhead(int seconds) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pictone-playhead-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string pic = (dir / "picture.bmp").string();
    if (!bench::WritePicture(5000, 16, 8, pic)) {
        return 1;
    }
    Session session;
    if (!LoadBitmap(session.engine, pic)) {
        return 1;
    }
    RealTimePlayer player;
    TPtnWizard window(session.engine, RunFileDialog, player);
    window.show();
    QApplication::processEvents();
    window.findChild<QPushButton*>(QStringLiteral("PlayButton"))->click();
    auto* image = window.findChild<BitmapView*>(QStringLiteral("PreviewImage"));
    MusicTiming timing;
    std::int64_t worst = 0;
    std::int64_t differed = 0;
    std::int64_t samples = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const std::int64_t heard = ColumnAtSample(timing, 5000, player.HeardSample(), kSampleRate);
        const std::int64_t difference = std::abs(heard - image->Playhead());
        worst = std::max(worst, difference);
        differed += difference > 0 ? 1 : 0;
        ++samples;
    });
    probe.start(2);
    QElapsedTimer played;
    played.start();
    while (played.elapsed() < seconds * 1000LL) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    std::printf(
        "playhead seconds=%d probes=%lld max_columns_behind=%lld differed=%.1f%%\n", seconds,
        static_cast<long long>(samples), static_cast<long long>(worst),
        samples > 0 ? 100.0 * static_cast<double>(differed) / static_cast<double>(samples) : 0.0);
    std::filesystem::remove_all(dir);
    return worst <= 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s reload WIDTH [ROUNDS] [HEIGHT] | playhead SECONDS\n",
                     argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const std::string mode = argv[1];
    if (mode == "reload") {
        return Reload(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 9,
                      argc > 4 ? std::atoi(argv[4]) : 16);
    }
    if (mode == "playhead") {
        return Playhead(std::atoi(argv[2]));
    }
    return 2;
}
