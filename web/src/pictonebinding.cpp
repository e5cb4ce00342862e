// What the page asks of the engine, as plain C functions for JavaScript: a run of the command line
// over files in the module's memory file system (every download is the command line's own file),
// the loaded picture for the preview and the colour legend, the notes the rows sound, the offset
// around middle C, and the samples of the built-in synthesiser block by block for Play. Texts go
// out as UTF-8, messages one a line as "E", "W" or "I" and the text.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/commandlinetext.h"
#include "app/validation.h"
#include "engine/converterstate.h"
#include "engine/piece.h"
#include "engine/playspan.h"
#include "engine/scorebuilder.h"
#include "engine/settings.h"
#include "formats/outputfile.h"
#include "music/instruments.h"
#include "music/middlec.h"
#include "music/performance.h"
#include "music/scale.h"
#include "music/walknotes.h"
#include "res/translations.h"
#include "sound/bankrenderer.h"
#include "sound/synthesiser.h"
#include "web/src/pagestate.h"

namespace pictone {

namespace {

// Collects every message of a call for the page to show.
class RecordingOutput : public MessageOutput {
  public:
    void Show(MessageKind kind, const std::string& text) override {
        const char mark = kind == MessageKind::Error     ? 'E'
                          : kind == MessageKind::Warning ? 'W'
                                                         : 'I';
        lines_ += mark;
        // One message a line: line breaks inside a text travel as a form feed, CR LF as one.
        for (const char c : text) {
            if (c != '\r') {
                lines_ += c == '\n' ? '\f' : c;
            }
        }
        lines_ += '\n';
    }
    std::string Take() { return std::exchange(lines_, {}); }

  private:
    std::string lines_;
};

RecordingOutput& Recorder() {
    static RecordingOutput recorder;
    return recorder;
}

ResStrs& Texts() {
    static ResStrs texts;
    return texts;
}

// Play's music: the notes, their timing and the synthesiser that reads them.
struct PlayState {
    std::unique_ptr<NoteSource> notes;
    MusicTiming timing;
    std::unique_ptr<SampleSource> source;
    std::vector<std::int16_t> block;
};

PlayState& Playing() {
    static PlayState play;
    return play;
}

// The last picture and settings a run validated, kept for the preview, the legend and Play.
PageState& Page() {
    static PageState page;
    return page;
}

std::string& Answer() {
    static std::string answer;
    return answer;
}

std::vector<std::string> SplitArguments(const char* joined, int count) {
    std::vector<std::string> args{"pictone"};
    for (int i = 0; i < count; ++i) {
        const std::string word(joined);
        joined += word.size() + 1;
        args.push_back(word);
    }
    return args;
}

EM_JS(void, PostProgress, (int percent), {
    if (Module.onProgress) {
        Module.onProgress(percent);
    }
});

// The batch conversion, reporting its progress to the page: a score is built first, as the
// wizard builds it, since only that walk reports its columns (its file has the same bytes as the
// streamed one); a sound file reports as it renders; the other kinds report nothing.
bool WriteWithProgress(const AppContext& engine) {
    ConverterState& state = engine.state;
    int last = -1;
    state.OnProgress = [&last](std::int32_t percent) {
        if (percent != last) {
            last = percent;
            PostProgress(percent);
        }
    };
    bool written = false;
    if (OutputKindOf(state.OutputPath) == OutputKind::MuseScore) {
        BuildScore(state);
        written = SaveOutput(engine);
    } else {
        written = WriteFile(engine, {state.OutputPath, false, state.OnProgress});
    }
    state.OnProgress = nullptr;
    state.ScoreLines->Clear();
    return written;
}

}  // namespace

}  // namespace pictone

using namespace pictone;

extern "C" {

// Applies the catalogue for `language` (such as "de-DE" or "ja"), found in /po of the module's
// files; English for a language without one.
EMSCRIPTEN_KEEPALIVE void pt_set_language(const char* language) {
    Texts() = ResStrs();
    std::string text(language);
    std::replace(text.begin(), text.end(), '-', '_');
    LoadTranslations(Texts(), "/", LanguageTexts{text, text.substr(0, 2)});
}

// A JSON object of every current text of the table by its name, for the page's own labels.
EMSCRIPTEN_KEEPALIVE const char* pt_texts() {
    Answer() = TextsJson(Texts());
    return Answer().c_str();
}

// The messages since the last call, one a line.
EMSCRIPTEN_KEEPALIVE const char* pt_messages() {
    Answer() = Recorder().Take();
    return Answer().c_str();
}

// The batch command line with `count` arguments, joined by NUL characters, after the program's
// name: 0 when it did what was asked, 1 when it stopped on an error, as the program's exit status.
// With `keep`, the validated picture and settings stay for the preview and Play. A conversion
// reports its progress to Module.onProgress when `progress` is set.
EMSCRIPTEN_KEEPALIVE int pt_run(const char* joined, int count, int keep, int progress) {
    PageState& page = Page();
    page.Reset();
    Messages messages(Recorder(), page.settings);
    ParseCommandLine(SplitArguments(joined, count), page.options);
    const AppContext engine{page.state, page.options, Texts(), messages};
    // Warnings about what will not be heard are shown, as at a terminal.
    page.settings.TerminalWarnings = true;
    int status = 0;
    try {
        if (!ValidateOptions(page.options, page.settings, engine)) {
            const bool shownTexts = !page.options.HasOptionError &&
                                    (page.options.HasHelpOption || page.options.HasVersionOption);
            status = shownTexts ? 0 : 1;
        } else if (page.settings.WizardMode) {
            messages.ReportError("The page runs batch conversions only: name a bitmap file.");
            status = 1;
        } else if (keep) {
            page.valid = true;
        } else {
            status = (progress ? WriteWithProgress(engine) : WriteOutput(engine)) ? 0 : 1;
        }
    } catch (const std::bad_alloc&) {
        messages.ReportError("Not enough memory to build the score.");
        status = 1;
    }
    if (!page.valid) {
        page.Reset();
    }
    return status;
}

// The kept picture's width and height.
EMSCRIPTEN_KEEPALIVE int pt_width() {
    return Page().valid ? Page().state.Picture->Width() : 0;
}
EMSCRIPTEN_KEEPALIVE int pt_height() {
    return Page().valid ? Page().state.Picture->Height() : 0;
}

// A JSON text of the kept run (see DescribePage), or null.
EMSCRIPTEN_KEEPALIVE const char* pt_describe() {
    Answer() = Page().valid ? DescribePage(Page()) : "null";
    return Answer().c_str();
}

// The top offset that puts the kept run's rows around middle C.
EMSCRIPTEN_KEEPALIVE int pt_middle_c() {
    return Page().valid ? MiddleCOffset(Page()) : 0;
}

// Fills `out` (width × 4 bytes a row, Height() rows) with the colours of columns first to
// first + width − 1 as RGBA: see-through pixels clear, the silent colour faded.
EMSCRIPTEN_KEEPALIVE void pt_paint(std::uint8_t* out, int first, int width) {
    if (Page().valid) {
        PaintColumns(Page(), out, first, width);
    }
}

// Starts Play's music for the kept run from column `first`: 1 when it plays, 0 when the settings
// cannot be played (reported). With `loopCount` above 0 the columns loopFirst to
// loopFirst + loopCount − 1 play again and again until Play stops, each wrap sounding as the range
// rendered twice in a row; `first` then counts from loopFirst.
EMSCRIPTEN_KEEPALIVE int pt_play_start(int first, int loopFirst, int loopCount) {
    PlayState& play = Playing();
    play = PlayState();
    PageState& page = Page();
    if (!page.valid) {
        return 0;
    }
    Messages messages(Recorder(), page.settings);
    const AppContext engine{page.state, page.options, Texts(), messages};
    if (!CanMakeOutput(engine, "play.wav") || !MusicTimingOf(engine, play.timing)) {
        return 0;
    }
    const PlaySpan span =
        loopCount > 0 ? PlaySpan{loopFirst, loopCount, PlaySpan::kEndless} : PlaySpan{};
    play.notes = MakeScoreNotes(*page.state.Picture, PaletteOf(page.state), SettingsOf(page.state),
                                play.timing, ClampedSpan(span, page.state.Picture->Width()));
    play.source = MakeSampleSource(*play.notes, play.timing, kSampleRate, {}, first);
    return play.source ? 1 : 0;
}

// The next samples of Play's music, at most `count`, in a buffer the call owns; its length is
// pt_play_count(). Empty once the music is over.
EMSCRIPTEN_KEEPALIVE const std::int16_t* pt_play_render(int count) {
    PlayState& play = Playing();
    play.block.resize(static_cast<std::size_t>(std::max(count, 0)));
    const std::size_t made = play.source ? play.source->Render(play.block) : 0;
    play.block.resize(made);
    return play.block.data();
}
EMSCRIPTEN_KEEPALIVE int pt_play_count() {
    return static_cast<int>(Playing().block.size());
}

// The first sample of column `column` at the kept run's timing (0 when it cannot be played), and
// the number of samples of the whole music; both as doubles, exact up to 2^53.
EMSCRIPTEN_KEEPALIVE double pt_column_start(double column) {
    PageState& page = Page();
    if (!page.valid) {
        return 0.0;
    }
    if (!page.timingKnown) {
        // The reasons are reported by Play and the downloads; here they are dropped.
        RecordingOutput quiet;
        Messages messages(quiet, page.settings);
        const AppContext engine{page.state, page.options, Texts(), messages};
        page.timingPlayable = MusicTimingOf(engine, page.timing);
        page.timingKnown = true;
    }
    return page.timingPlayable ? static_cast<double>(ColumnStartSample(
                                     page.timing, static_cast<std::int64_t>(column), kSampleRate))
                               : 0.0;
}

// A JSON array of the 128 General MIDI instruments' names.
EMSCRIPTEN_KEEPALIVE const char* pt_instruments() {
    Answer() = "[";
    for (int number = 1; number <= 128; ++number) {
        Answer() += (number > 1 ? "," : "") + JsonString(InstrumentName(number));
    }
    Answer() += ']';
    return Answer().c_str();
}

}  // extern "C"
