#include "sound/outputfile.h"

#include <string>

#include "engine/columnwalk.h"
#include "engine/scoreoutput.h"
#include "platform/savefile.h"
#include "platform/textformat.h"
#include "sound/midifile.h"
#include "sound/music.h"

namespace pictone {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

// The music's timing, when the note length can be played; reports it otherwise.
bool PlayableTiming(const EngineContext& engine, MusicTiming& timing) {
    if (!ParseNoteLength(engine.state.NoteLength, timing.column)) {
        engine.messages.ReportError(
            FormatText(engine.texts[Res::reseunplayablenotelength], {engine.state.NoteLength}));
        return false;
    }
    timing.tempo = engine.state.Tempo;
    return true;
}

// The picture's file name without its folder: the sequence's name.
std::string_view FileName(std::string_view path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Passes the file's bytes to the safe save, keeping the first error.
class FileMidiSink final : public MidiSink {
  public:
    explicit FileMidiSink(SaveFileWriter& file) : file_(file) {}
    bool Write(std::string_view bytes) override { return file_.Write(bytes, error); }
    bool CanPatch() const override { return file_.CanPatch(); }
    bool Patch(std::uint64_t offset, std::string_view bytes) override {
        return file_.Patch(offset, bytes, error);
    }
    std::string error;

  private:
    SaveFileWriter& file_;
};

bool WriteMidiFile(const EngineContext& engine) {
    MusicTiming timing;
    if (!PlayableTiming(engine, timing)) {
        return false;
    }
    WarnIfExists(engine);
    SaveFileWriter file;
    std::string error;
    if (!file.Open(engine.state.OutputPath, error)) {
        engine.messages.ReportError(error);
        return false;
    }
    const ColumnWalk walk(engine.state, nullptr, true);
    FileMidiSink sink(file);
    if (!WriteMidi(walk, timing, FileName(engine.state.BitmapPath), sink)) {
        engine.messages.ReportError(sink.error);
        return false;
    }
    if (!file.Commit(error)) {
        engine.messages.ReportError(error);
        return false;
    }
    return true;
}

}  // namespace

OutputKind OutputKindOf(std::string_view path) {
    if (EndsWithNoCase(path, ".mid") || EndsWithNoCase(path, ".midi")) {
        return OutputKind::Midi;
    }
    return OutputKind::MuseScore;
}

bool CanMakeOutput(const EngineContext& engine) {
    MusicTiming timing;
    return OutputKindOf(engine.state.OutputPath) == OutputKind::MuseScore ||
           PlayableTiming(engine, timing);
}

bool WriteOutput(const EngineContext& engine) {
    switch (OutputKindOf(engine.state.OutputPath)) {
        case OutputKind::Midi:
            return WriteMidiFile(engine);
        case OutputKind::MuseScore:
            break;
    }
    return WriteScore(engine);
}

bool SaveOutput(const EngineContext& engine) {
    switch (OutputKindOf(engine.state.OutputPath)) {
        case OutputKind::Midi:
            return WriteMidiFile(engine);
        case OutputKind::MuseScore:
            break;
    }
    return SaveScore(engine);
}

}  // namespace pictone
