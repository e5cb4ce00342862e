/*
 * Turns a request for an output file into a finished file or a reported refusal. The path picks a
 * row of the format table; that row's check runs after the test against the source picture, and
 * its writer then fills a target that is committed only if the writer succeeded. The timing
 * functions turn settings into playable values and stop at the first obstacle they meet.
 */
#include "formats/outputfile.h"

#include <string>

#include "engine/scoreoutput.h"
#include "formats/outputtarget.h"
#include "music/scale.h"
#include "platform/savefile.h"
#include "platform/textformat.h"

namespace pictone {

void ReportRowsOutside(const EngineContext& engine, const ScaleKey& scale, int fittingOffset,
                       Res withOffset, Res withoutOffset) {
    if (fittingOffset < 0) {
        engine.messages.ReportError(FormatText(engine.texts[withoutOffset], {ScaleName(scale)}));
    } else {
        engine.messages.ReportError(FormatText(engine.texts[withOffset],
                                               {ScaleName(scale), std::to_string(fittingOffset)}));
    }
}

// On false, timing may be partly filled: the column and tempo are set before the rows are tested,
// so use it only after true.
bool MusicTimingOf(const EngineContext& engine, const Settings& settings, MusicTiming& timing) {
    if (!ParseNoteLength(settings.noteLength, timing.column)) {
        engine.messages.ReportError(
            FormatText(engine.texts[Res::reseunplayablenotelength], {settings.noteLength}));
        return false;
    }
    timing.tempo = settings.tempo;
    const ConverterState& state = engine.state;
    const ScaleKey scale{settings.music.scale, settings.music.tonic};
    const int height = state.Picture ? state.Picture->Height() : 0;
    if (!RowsFit(scale, height, settings.topOffset)) {
        ReportRowsOutside(engine, scale,
                          FittingTopOffset(scale, height, state.MaxTopOffset, settings.topOffset),
                          Res::reseoutofkeys, Res::reseoutofkeysnofit);
        return false;
    }
    return true;
}

bool MusicTimingOf(const EngineContext& engine, MusicTiming& timing) {
    return MusicTimingOf(engine, SettingsOf(engine.state), timing);
}

OutputKind OutputKindOf(std::string_view path) {
    return OutputFormatOf(path).kind;
}

bool CanMakeOutput(const EngineContext& engine, const std::string& path) {
    // Writing the output would destroy the picture it is made from: a rename replaces it, a
    // descriptor opened on it for appending adds to it.
    if (IsSameFile(path, engine.state.BitmapPath)) {
        engine.messages.ReportError(FormatText(engine.texts[Res::reseoutputispicture], {path}));
        return false;
    }
    const OutputFormat& format = OutputFormatOf(path);
    return !format.check || format.check(engine, path);
}

bool CanMakeOutput(const EngineContext& engine) {
    return CanMakeOutput(engine, engine.state.OutputPath);
}

bool WriteFile(const EngineContext& engine, const OutputRequest& request) {
    if (!CanMakeOutput(engine, request.path)) {
        return false;
    }
    const OutputFormat& format = OutputFormatOf(request.path);
    // A row without a writer, such as Unwritable, stops here even if its check answered true,
    // because the call below goes through this pointer.
    if (!format.write) {
        return false;
    }
    WarnIfExists(engine, request.path);
    // The target keeps a reference to the path, not a copy, so request must outlive it.
    OutputTarget target(request.path);
    // Commit runs only after the writer answers true, and it is handed the same error text that
    // Failure looks at first.
    if (!format.write(engine, request, target) || !target.file.Commit(target.error)) {
        if (!target.Failure().empty()) {
            engine.messages.ReportError(target.Failure());
        }
        return false;
    }
    return true;
}

bool WriteOutput(const EngineContext& engine) {
    return WriteFile(engine, {engine.state.OutputPath, false, {}});
}

bool SaveOutput(const EngineContext& engine) {
    return WriteFile(engine, {engine.state.OutputPath, true, engine.state.OnProgress});
}

}  // namespace pictone
