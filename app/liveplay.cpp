#include "app/liveplay.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/piece.h"
#include "formats/outputfile.h"
#include "music/walknotes.h"
#include "platform/textformat.h"
#include "playback/midiportplayer.h"
#include "playback/midiports.h"
#include "playback/musicplayer.h"
#include "sound/synthesiser.h"

namespace pictone {

namespace {

// The signal that asked playing to stop; 0 while none did.
volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
    stopSignal = signal;
}

// Catches the stop signals while the music plays, and puts back what was there before.
class StopSignals {
  public:
    StopSignals() {
        stopSignal = 0;
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            struct sigaction action {};
            action.sa_handler = OnStopSignal;
            sigemptyset(&action.sa_mask);
            sigaction(kSignals[i], &action, &saved_[i]);
        }
    }
    ~StopSignals() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals[i], &saved_[i], nullptr);
        }
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> saved_{};
};

// A time in samples as m:ss, or h:mm:ss from an hour on.
std::string ClockText(std::int64_t samples) {
    const long long seconds = samples / kSampleRate;
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    }
    return text;
}

// The port `where` names, or empty after an error that says which ports there are.
std::string ChooseMidiPort(const EngineContext& engine, const std::string& where) {
    if (where == kOwnMidiPort) {
        return where;
    }
    const MidiPorts ports = FindMidiPorts();
    const std::string port = MatchMidiPort(ports.names, where);
    if (!port.empty()) {
        return port;
    }
    if (!ports.sequencer && !ports.jack) {
        engine.messages.ReportError(FormatText(engine.texts[Res::resenomidisystem], {where}));
    } else if (ports.names.empty()) {
        engine.messages.ReportError(FormatText(engine.texts[Res::resenomidiports], {where}));
    } else {
        std::string list;
        for (const std::string& name : ports.names) {
            list += (list.empty() ? "\"" : ", \"") + name + "\"";
        }
        engine.messages.ReportError(FormatText(engine.texts[Res::resenomidiport], {where, list}));
    }
    return {};
}

// Plays on `player` until the end or a stop signal, showing the time on a terminal.
bool PlayUntilDone(const EngineContext& engine, Player& player, std::unique_ptr<NoteSource> notes,
                   const MusicTiming& timing) {
    const std::int64_t total = ColumnStartSample(timing, notes->Columns(), kSampleRate);
    const bool terminal = isatty(STDOUT_FILENO) == 1;
    {
        const StopSignals signals;
        if (!player.Play(std::move(notes), timing, 0)) {
            return false;
        }
        std::string shown;
        while (player.Playing() && stopSignal == 0) {
            if (terminal) {
                const std::string line = ClockText(player.HeardSample()) + " / " + ClockText(total);
                if (line != shown) {
                    std::fprintf(stdout, "\r%s", line.c_str());
                    std::fflush(stdout);
                    shown = line;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        player.Stop();  // releases what still sounds
        if (!shown.empty()) {
            std::fprintf(stdout, "\r%s / %s\n", ClockText(player.HeardSample()).c_str(),
                         ClockText(total).c_str());
            std::fflush(stdout);
        }
    }
    if (stopSignal != 0) {
        return true;
    }
    const std::string error = player.Error();
    if (!error.empty()) {
        engine.messages.ReportError(FormatText(engine.texts[Res::reseplayfailed], {error}));
        return false;
    }
    return true;
}

// Plays as PlayLive does; a stop signal ends playing and is left in stopSignal.
bool PlayOn(const EngineContext& engine, const std::string& where) {
    const ConverterState& state = engine.state;
    MusicTiming timing;
    if (!state.Picture || !MusicTimingOf(engine, timing)) {
        return false;
    }
    std::unique_ptr<NoteSource> notes =
        MakeScoreNotes(*state.Picture, PaletteOf(state), SettingsOf(state), timing, state.Span);
    if (where == kLiveAudio) {
        AudioOutput audio;
        if (!audio.Available()) {
            engine.messages.ReportError(engine.texts[Res::resplaybuttonnooutputhint]);
            return false;
        }
        MusicPlayer player(audio);
        player.SetBank(state.Music.soundBank);
        return PlayUntilDone(engine, player, std::move(notes), timing);
    }
    const std::string port = ChooseMidiPort(engine, where);
    if (port.empty()) {
        return false;
    }
    MidiPortPlayer player(port);
    return PlayUntilDone(engine, player, std::move(notes), timing);
}

}  // namespace

bool PlayLive(const EngineContext& engine, const std::string& where) {
    // The player is gone before the process ends: closing a MIDI port waits until what was sent
    // last, the releases included, has left.
    const bool played = PlayOn(engine, where);
    if (stopSignal != 0) {
        // With the handlers from before: the process ends as the signal asks.
        ::raise(stopSignal);
    }
    return played;
}

}  // namespace pictone
