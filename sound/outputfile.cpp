/*
 * Makes the output file from the current settings, choosing the writer by the extension of
 * OutputPath. WriteOutput and SaveOutput route alike: MIDI and audio go to the same two helpers
 * from either, and the score branch is where they call different functions. Both helpers pass
 * MusicTimingOf before they touch the output, then walk the picture's columns to get the notes.
 * Failures are reported through engine.messages where they are found, so callers get a bool and
 * need not report again.
 */
#include "sound/outputfile.h"

#include <string>

#include "engine/columnwalk.h"
#include "engine/scoreoutput.h"
#include "music/music.h"
#include "music/scale.h"
#include "music/walknotes.h"
#include "platform/savefile.h"
#include "platform/textformat.h"
#include "sound/audiofile.h"
#include "sound/midifile.h"

namespace pictone {

namespace {

// The suffix must be given in lower case, since just the text's letters are folded: 'M' (77) + 32
// is 'm' (109). Bytes outside A to Z are compared as they are.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    // The length check above keeps this unsigned subtraction from wrapping when the text is
    // shorter than the suffix.
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (c != suffix[i]) {
            return false;
        }
    }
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
    // Holds a reference, so the writer must outlive the sink.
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

// The timing comes first, so settings that cannot be played bring neither a warning about an
// existing file nor an opened one. Every failure returns before Commit has succeeded.
bool WriteMidiFile(const EngineContext& engine) {
    MusicTiming timing;
    if (!MusicTimingOf(engine, timing)) {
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
    if (!WriteMidi(walk, timing, ArrangementOf(engine.state.Music, walk.Tracks()),
                   FileName(engine.state.BitmapPath), sink)) {
        // A refused write leaves its text in the sink, not in the local error, which serves Open
        // and Commit.
        engine.messages.ReportError(sink.error);
        return false;
    }
    if (!file.Commit(error)) {
        engine.messages.ReportError(error);
        return false;
    }
    return true;
}

// Renders the notes into the audio file that OutputPath names. In batch mode nothing new is
// printed; the wizard sees the render's progress through OnProgress.
bool WriteAudio(const EngineContext& engine, bool withProgress) {
    MusicTiming timing;
    if (!MusicTimingOf(engine, timing)) {
        return false;
    }
    AudioFormat format = AudioFormat::Wav;
    // The answer needs no check: callers come here after OutputKindOf got true from this same
    // function for this path.
    AudioFormatOfPath(engine.state.OutputPath, format);
    WarnIfExists(engine);
    const ColumnWalk walk(engine.state, nullptr, true);
    WalkNotes notes(walk, ArrangementOf(engine.state.Music, walk.Tracks()));
    // Stays empty unless the caller wants progress and the state has a handler.
    RenderProgress progress;
    if (withProgress && engine.state.OnProgress) {
        progress = engine.state.OnProgress;
    }
    std::string error;
    switch (WriteAudioFile(engine.state.OutputPath, format, notes, timing, progress, error)) {
        case AudioWriteResult::Written:
            return true;
        case AudioWriteResult::TooLargeForWav:
            engine.messages.ReportError(
                FormatText(engine.texts[Res::resewavtoolarge], {engine.state.OutputPath}));
            return false;
        // Leaves the switch for the shared report below, which shows the text WriteAudioFile put
        // in error.
        case AudioWriteResult::Failed:
            break;
    }
    engine.messages.ReportError(error);
    return false;
}

}  // namespace

// Checks the note length, then whether the picture's rows fit the scale, and reports the first
// that fails. After false, timing may be partly filled and must not be used.
bool MusicTimingOf(const EngineContext& engine, MusicTiming& timing) {
    if (!ParseNoteLength(engine.state.NoteLength, timing.column)) {
        engine.messages.ReportError(
            FormatText(engine.texts[Res::reseunplayablenotelength], {engine.state.NoteLength}));
        return false;
    }
    timing.tempo = engine.state.Tempo;
    const ConverterState& state = engine.state;
    const ScaleKey scale{state.Music.scale, state.Music.tonic};
    // Without a picture the fit is tested for a height of 0.
    const int height = state.Picture ? state.Picture->Height() : 0;
    if (!RowsFit(scale, height, state.TopOffset)) {
        const int fits = FittingTopOffset(scale, height, state.MaxTopOffset, state.TopOffset);
        // A negative answer means that no top offset helps, so the message names just the scale; 0
        // is a valid offset and is suggested like any other.
        if (fits < 0) {
            engine.messages.ReportError(
                FormatText(engine.texts[Res::reseoutofkeysnofit], {ScaleName(scale)}));
        } else {
            engine.messages.ReportError(FormatText(engine.texts[Res::reseoutofkeys],
                                                   {ScaleName(scale), std::to_string(fits)}));
        }
        return false;
    }
    return true;
}

OutputKind OutputKindOf(std::string_view path) {
    // Both endings are needed: the last four characters of "a.midi" are "midi", which does not
    // match ".mid".
    if (EndsWithNoCase(path, ".mid") || EndsWithNoCase(path, ".midi")) {
        return OutputKind::Midi;
    }
    // Needed just for the call; the format found is dropped and WriteAudio looks it up again.
    AudioFormat format = AudioFormat::Wav;
    if (AudioFormatOfPath(path, format)) {
        return OutputKind::Audio;
    }
    return OutputKind::MuseScore;
}

bool CanMakeOutput(const EngineContext& engine) {
    MusicTiming timing;
    // The score kind short-circuits, so a note length that cannot be played is neither tested nor
    // reported for it. For the others the timing is thrown away and the check itself is what
    // counts.
    return OutputKindOf(engine.state.OutputPath) == OutputKind::MuseScore ||
           MusicTimingOf(engine, timing);
}

bool WriteOutput(const EngineContext& engine) {
    switch (OutputKindOf(engine.state.OutputPath)) {
        case OutputKind::Midi:
            return WriteMidiFile(engine);
        case OutputKind::Audio:
            return WriteAudio(engine, false);
        case OutputKind::MuseScore:
            break;
    }
    return WriteScore(engine);
}

bool SaveOutput(const EngineContext& engine) {
    switch (OutputKindOf(engine.state.OutputPath)) {
        case OutputKind::Midi:
            return WriteMidiFile(engine);
        case OutputKind::Audio:
            return WriteAudio(engine, true);
        case OutputKind::MuseScore:
            break;
    }
    return SaveScore(engine);
}

}  // namespace pictone
