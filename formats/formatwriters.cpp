/*
 * Joins the conversion state to the writers of the score, MIDI, sheet music and audio. The checks
 * answer false when an output cannot be made. The music writers first work out the timing, then
 * build a Piece from the picture, palette and settings, a Performance from that piece and the
 * timing, and pass the performance on to the format's own code. They dereference the state's
 * picture without testing it, so one must be loaded before they run. Each opens the target only
 * once its timing is known, so a refusal there leaves the target unopened.
 */
#include "formats/formatwriters.h"

#include <memory>
#include <string>
#include <string_view>

#include "engine/piece.h"
#include "engine/scorebuilder.h"
#include "engine/settings.h"
#include "formats/midifile.h"
#include "formats/musicxmlfile.h"
#include "formats/mxlfile.h"
#include "formats/outputfile.h"
#include "formats/outputformats.h"
#include "formats/outputtarget.h"
#include "music/notation.h"
#include "music/scale.h"
#include "music/walknotes.h"
#include "platform/textformat.h"
#include "sound/audiofile.h"
#include "sound/bankcheck.h"

namespace pictone {

namespace {

// The picture's file name without its folder: the sequence's name.
std::string_view FileName(std::string_view path) {
    // A path without a slash is its own name; "a/b.bmp" gives "b.bmp". The result is a view into
    // path, so path must outlive it.
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Whether every row of the picture has a written octave from 0 on; reports otherwise.
bool MusicXmlWritable(const EngineContext& engine) {
    const ConverterState& state = engine.state;
    const ScaleKey scale{state.Music.scale, state.Music.tonic};
    // Without a picture the height counts as 0, so the check can run before one is loaded.
    const int height = state.Picture ? state.Picture->Height() : 0;
    if (RowsWritable(scale, height, state.TopOffset)) {
        return true;
    }
    // The offset worked out here only goes into the report; the state keeps its own TopOffset.
    ReportRowsOutside(engine, scale,
                      WritableTopOffset(scale, height, state.MaxTopOffset, state.TopOffset),
                      Res::reseoctavebelowzero, Res::reseoctavebelowzeronofit);
    return false;
}

// Writes the notes as sheet music: MusicXML, or compressed MusicXML.
bool WriteSheetMusic(const EngineContext& engine, const std::string& path, OutputTarget& target,
                     bool compressed) {
    MusicTiming timing;
    if (!MusicTimingOf(engine, timing) || !target.Open()) {
        return false;
    }
    const Piece piece(*engine.state.Picture, PaletteOf(engine.state), SettingsOf(engine.state));
    const Performance performance(piece, timing, engine.state.Span);
    WarnSilentDrumRows(engine, performance);
    if (compressed) {
        MusicXmlWriter writer(performance, FileName(engine.state.BitmapPath));
        return WriteMxl(writer, path, target.file, target.error);
    }
    return WriteMusicXml(performance, FileName(engine.state.BitmapPath), target.sink);
}

}  // namespace

bool CheckPlayable(const EngineContext& engine, const std::string& /*path*/) {
    // The timing itself is thrown away; only whether it could be worked out counts.
    MusicTiming timing;
    return MusicTimingOf(engine, timing);
}

bool CheckSheetMusic(const EngineContext& engine, const std::string& path) {
    MusicTiming timing;
    // The timing is worked out a second time because CheckPlayable keeps its own to itself, and
    // the tempo test below needs it.
    if (!CheckPlayable(engine, path) || !MusicXmlWritable(engine) ||
        !MusicTimingOf(engine, timing)) {
        return false;
    }
    // Readers clamp a written tempo above 999: sheet music that needs one would not sound as
    // the music does.
    if (!NotationTempoFits(timing)) {
        engine.messages.ReportError(
            FormatText(engine.texts[Res::resetempotoofastformusicxml],
                       {engine.state.NoteLength, std::to_string(timing.tempo)}));
        return false;
    }
    return true;
}

bool RefuseUnwritable(const EngineContext& engine, const std::string& path) {
    engine.messages.ReportError(FormatText(engine.texts[Res::reseunwritablekind], {path}));
    return false;
}

bool WriteScoreOutput(const EngineContext& engine, const OutputRequest& request,
                      OutputTarget& target) {
    if (!target.Open()) {
        return false;
    }
    // StreamScore leaves ScoreLines empty, so a wizard run writes the lines already built instead
    // of streaming the score again.
    if (!request.fromWizard) {
        return StreamScore(engine.state, target.sink);
    }
    for (const std::string_view piece : engine.state.ScoreLines->Pieces()) {
        if (!target.file.Write(piece, target.error)) {
            return false;
        }
    }
    return true;
}

bool WriteMidiOutput(const EngineContext& engine, const OutputRequest& /*request*/,
                     OutputTarget& target) {
    MusicTiming timing;
    // The timing comes first: when it fails, || skips Open.
    if (!MusicTimingOf(engine, timing) || !target.Open()) {
        return false;
    }
    const Piece piece(*engine.state.Picture, PaletteOf(engine.state), SettingsOf(engine.state));
    const Performance performance(piece, timing, engine.state.Span);
    WarnSilentDrumRows(engine, performance);
    return WriteMidi(performance, FileName(engine.state.BitmapPath), target.sink);
}

bool WriteMusicXmlOutput(const EngineContext& engine, const OutputRequest& request,
                         OutputTarget& target) {
    return WriteSheetMusic(engine, request.path, target, false);
}

bool WriteMxlOutput(const EngineContext& engine, const OutputRequest& request,
                    OutputTarget& target) {
    return WriteSheetMusic(engine, request.path, target, true);
}

bool WriteAudioOutput(const EngineContext& engine, const OutputRequest& request,
                      OutputTarget& target) {
    MusicTiming timing;
    if (!MusicTimingOf(engine, timing)) {
        return false;
    }
    AudioFormat format = AudioFormat::Wav;
    AudioFormatOfPath(request.path, format);
    const Piece piece(*engine.state.Picture, PaletteOf(engine.state), SettingsOf(engine.state));
    const Performance performance(piece, timing, engine.state.Span);
    WarnBankGaps(engine, performance);
    WarnSilentDrumRows(engine, performance);
    // PrepareAudio gets these notes and fills source. Declared before source, they are destroyed
    // after it.
    PerformanceNotes notes(performance);
    std::unique_ptr<SampleSource> source;
    // Every result but Written returns before the target is opened, so a sound that is too large
    // or a broken bank leaves it unopened.
    switch (PrepareAudio(format, notes, timing, engine.state.Music.soundBank, source)) {
        case AudioWriteResult::Written:
            break;
        case AudioWriteResult::TooLargeForWav:
            // Only Aiff has a message of its own; any other format that answers TooLargeForWav
            // gets the WAV text.
            engine.messages.ReportError(
                FormatText(engine.texts[format == AudioFormat::Aiff ? Res::reseaifftoolarge
                                                                    : Res::resewavtoolarge],
                           {request.path}));
            return false;
        case AudioWriteResult::BankFailed:
            ReportBrokenSoundBank(engine, engine.state.Music.soundBank);
            return false;
        case AudioWriteResult::Failed:
            return false;
    }
    return target.Open() &&
           WriteAudio(*source, format, target.file, request.progress, target.error);
}

}  // namespace pictone
