// What the wizard's offscreen tests share: one program run with a window over it, the answers
// its file dialogs get, and a player whose clock the test moves.
#pragma once

#include <QPushButton>
#include <QString>
#include <QTest>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/commandlineoptions.h"
#include "app/validation.h"
#include "engine/bitmaploader.h"
#include "engine/converterstate.h"
#include "playback/musicplayer.h"
#include "recording_output.h"
#include "sound/synthesiser.h"
#include "wizard/ptnwizard.h"
#include "wizard/transport.h"

namespace pictone::test {

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// One program run: the records the driver owns, a window over them and the dialogs' answers.
struct Harness {
    Harness() { InitProgramState(options, settings, state); }

    // Parses and validates a command line as the driver does ("pictone" is put in front).
    bool CommandLine(std::vector<std::string> args) {
        args.insert(args.begin(), "pictone");
        ParseCommandLine(args, options);
        return ValidateOptions(options, settings, engine);
    }

    void Open() {
        FileDialogRunner dialogs = [this](QWidget*, const FileDialogRequest& request) {
            requests.push_back(request);
            std::optional<QString> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            return answer;
        };
        if (player != nullptr) {
            window = std::make_unique<TPtnWizard>(engine, dialogs, *player);
        } else {
            window = std::make_unique<TPtnWizard>(engine, dialogs, audio);
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    template <typename T>
    T* Find(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (found == nullptr) {
            qFatal("no control %s", name);
        }
        return found;
    }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }
    QString Page() const { return window->CurrentPage()->objectName(); }
    void Next() const { Button("NextButton")->click(); }
    void Prev() const { Button("PrevButton")->click(); }
    // Next until the page named, at most eight times.
    void WalkTo(const char* page) const {
        for (int i = 0; i < 8 && Page() != QLatin1String(page); ++i) {
            Next();
        }
    }
    // Enabled states of Prev, Next and Cancel, as three letters (P, N, C or -).
    QString Buttons() const {
        return QString(Button("PrevButton")->isEnabled() ? 'P' : '-') +
               (Button("NextButton")->isEnabled() ? 'N' : '-') +
               (Button("CancelButton")->isEnabled() ? 'C' : '-');
    }
    std::vector<std::string> Messages() const { return output.Texts(); }
    // The letter of the track that plays colour (after the page's build or ReadNotePage).
    char LetterOf(Colour colour) {
        OrderNoteColours(state);
        for (int t = 0; t < state.NoteColourCount; ++t) {
            if (state.NoteColours[static_cast<std::size_t>(t)] == colour) {
                return TrackLetters[static_cast<std::size_t>(t)];
            }
        }
        return '?';
    }

    CommandLineOptions options;
    RunSettings settings;
    ConverterState state;
    ResStrs texts;
    RecordingOutput output;
    pictone::Messages messages{output, settings};
    AppContext engine{state, options, texts, messages};
    std::vector<FileDialogRequest> requests;
    std::deque<std::optional<QString>> answers;
    AudioOutput* audio = nullptr;  // none: Play is disabled
    Player* player = nullptr;      // a test's player, used instead of audio when set
    std::unique_ptr<TPtnWizard> window;
};

// A player whose clock the test moves: it plays nothing, and keeps what it was asked to play.
class FakePlayer final : public Player {
  public:
    bool Ready() const override { return true; }
    bool Available() override { return true; }
    bool Play(std::unique_ptr<NoteSource> music, const MusicTiming& musicTiming,
              std::int64_t first) override {
        notes = std::move(music);
        timing = musicTiming;
        startColumn = first;
        clock = ColumnStartSample(timing, first, kSampleRate);
        playing = true;
        ++plays;
        return true;
    }
    void Stop() override { playing = false; }
    bool Playing() const override { return playing; }
    std::int64_t HeardSample() const override { return clock; }
    std::string Error() const override { return {}; }

    // Moves the clock into column `column` (a few samples past its start).
    void HearColumn(std::int64_t column) {
        clock = ColumnStartSample(timing, column, kSampleRate) + 3;
    }

    std::unique_ptr<NoteSource> notes;
    MusicTiming timing;
    std::int64_t startColumn = -1;
    std::int64_t clock = 0;
    bool playing = false;
    int plays = 0;
};

}  // namespace pictone::test
