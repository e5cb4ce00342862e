#include "formats/outputfile.h"

#include <array>
#include <string>

#include "engine/columnwalk.h"
#include "engine/scoreoutput.h"
#include "formats/midifile.h"
#include "formats/musicxmlfile.h"
#include "formats/mxlfile.h"
#include "music/music.h"
#include "music/notation.h"
#include "music/scale.h"
#include "music/walknotes.h"
#include "platform/savefile.h"
#include "platform/textformat.h"
#include "sound/audiofile.h"
#include "sound/bankcheck.h"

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

// Extensions of picture, sound, video and document formats that pictone does not write. A user
// who names one expects that format; score text under such a name would be a surprise.
constexpr std::array kUnwritableExtensions = {
    // pictures
    ".png", ".bmp", ".dib", ".gif", ".jpg", ".jpeg", ".jpe", ".jfif", ".webp", ".tif", ".tiff",
    ".ico", ".cur", ".svg", ".svgz", ".psd", ".xcf", ".ppm", ".pgm", ".pbm", ".pnm", ".tga",
    ".heic", ".heif", ".avif", ".jxl", ".ase", ".aseprite", ".pcx", ".xpm", ".exr",
    // sound
    ".aac", ".m4a", ".m4b", ".wma", ".mp2", ".ac3", ".amr", ".ape", ".wv", ".au", ".snd", ".caf",
    ".w64", ".oga", ".spx", ".mka", ".ra", ".kar", ".rmi", ".mod", ".xm", ".s3m", ".it",
    // video
    ".mp4", ".m4v", ".mkv", ".webm", ".avi", ".mov", ".wmv", ".flv", ".mpg", ".mpeg", ".3gp",
    ".ogv", ".ts",
    // documents and notation
    ".pdf", ".ps", ".eps", ".doc", ".docx", ".odt", ".rtf", ".html", ".htm", ".epub", ".mscz",
    ".mscx", ".ly", ".abc", ".sib",
    // archives and programs
    ".zip", ".gz", ".xz", ".bz2", ".zst", ".7z", ".tar", ".exe", ".so", ".deb"};

// The picture's file name without its folder: the sequence's name.
std::string_view FileName(std::string_view path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Whether every row of the picture has a written octave from 0 on; reports otherwise.
bool MusicXmlWritable(const EngineContext& engine) {
    const ConverterState& state = engine.state;
    const ScaleKey scale{state.Music.scale, state.Music.tonic};
    const int height = state.Picture ? state.Picture->Height() : 0;
    if (RowsWritable(scale, height, state.TopOffset)) {
        return true;
    }
    const int fits = WritableTopOffset(scale, height, state.MaxTopOffset, state.TopOffset);
    if (fits < 0) {
        engine.messages.ReportError(
            FormatText(engine.texts[Res::reseoctavebelowzeronofit], {ScaleName(scale)}));
    } else {
        engine.messages.ReportError(FormatText(engine.texts[Res::reseoctavebelowzero],
                                               {ScaleName(scale), std::to_string(fits)}));
    }
    return false;
}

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
    SaveFileSink sink(file);
    if (!WriteMidi(walk, timing, ArrangementOf(engine.state.Music, walk.Tracks()),
                   FileName(engine.state.BitmapPath), sink)) {
        engine.messages.ReportError(sink.error);
        return false;
    }
    if (!file.Commit(error)) {
        engine.messages.ReportError(error);
        return false;
    }
    return true;
}

// Writes the notes as sheet music: MusicXML, or compressed MusicXML.
bool WriteMusicXmlFile(const EngineContext& engine, bool compressed) {
    MusicTiming timing;
    if (!MusicTimingOf(engine, timing) || !MusicXmlWritable(engine)) {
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
    const Arrangement arrangement = ArrangementOf(engine.state.Music, walk.Tracks());
    bool written = false;
    if (compressed) {
        MusicXmlWriter writer(walk, timing, arrangement, FileName(engine.state.BitmapPath));
        written = WriteMxl(writer, file, error);
    } else {
        SaveFileSink sink(file);
        written = WriteMusicXml(walk, timing, arrangement, FileName(engine.state.BitmapPath), sink);
        error = sink.error;
    }
    if (!written || !file.Commit(error)) {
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
    AudioFormatOfPath(engine.state.OutputPath, format);
    WarnIfExists(engine);
    const ColumnWalk walk(engine.state, nullptr, true);
    const Arrangement arrangement = ArrangementOf(engine.state.Music, walk.Tracks());
    WarnBankGaps(engine, walk, arrangement);
    WalkNotes notes(walk, arrangement);
    RenderProgress progress;
    if (withProgress && engine.state.OnProgress) {
        progress = engine.state.OnProgress;
    }
    std::string error;
    switch (WriteAudioFile(engine.state.OutputPath, format, notes, timing,
                           engine.state.Music.soundBank, progress, error)) {
        case AudioWriteResult::Written:
            return true;
        case AudioWriteResult::TooLargeForWav:
            engine.messages.ReportError(
                FormatText(engine.texts[Res::resewavtoolarge], {engine.state.OutputPath}));
            return false;
        case AudioWriteResult::BankFailed:
            ReportBrokenSoundBank(engine, engine.state.Music.soundBank);
            return false;
        case AudioWriteResult::Failed:
            break;
    }
    engine.messages.ReportError(error);
    return false;
}

}  // namespace

bool MusicTimingOf(const EngineContext& engine, MusicTiming& timing) {
    if (!ParseNoteLength(engine.state.NoteLength, timing.column)) {
        engine.messages.ReportError(
            FormatText(engine.texts[Res::reseunplayablenotelength], {engine.state.NoteLength}));
        return false;
    }
    timing.tempo = engine.state.Tempo;
    const ConverterState& state = engine.state;
    const ScaleKey scale{state.Music.scale, state.Music.tonic};
    const int height = state.Picture ? state.Picture->Height() : 0;
    if (!RowsFit(scale, height, state.TopOffset)) {
        const int fits = FittingTopOffset(scale, height, state.MaxTopOffset, state.TopOffset);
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
    if (EndsWithNoCase(path, ".mid") || EndsWithNoCase(path, ".midi")) {
        return OutputKind::Midi;
    }
    AudioFormat format = AudioFormat::Wav;
    if (AudioFormatOfPath(path, format)) {
        return OutputKind::Audio;
    }
    if (EndsWithNoCase(path, ".musicxml") || EndsWithNoCase(path, ".xml")) {
        return OutputKind::MusicXml;
    }
    if (EndsWithNoCase(path, ".mxl")) {
        return OutputKind::Mxl;
    }
    for (const std::string_view extension : kUnwritableExtensions) {
        if (EndsWithNoCase(path, extension)) {
            return OutputKind::Unwritable;
        }
    }
    return OutputKind::MuseScore;
}

bool CanMakeOutput(const EngineContext& engine) {
    const std::string& path = engine.state.OutputPath;
    const OutputKind kind = OutputKindOf(path);
    // Writing the output would destroy the picture it is made from: a rename replaces it, a
    // descriptor opened on it for appending adds to it.
    if (IsSameFile(path, engine.state.BitmapPath)) {
        engine.messages.ReportError(FormatText(engine.texts[Res::reseoutputispicture], {path}));
        return false;
    }
    if (kind == OutputKind::Unwritable) {
        engine.messages.ReportError(FormatText(engine.texts[Res::reseunwritablekind], {path}));
        return false;
    }
    MusicTiming timing;
    if (kind == OutputKind::MuseScore) {
        return true;
    }
    if (!MusicTimingOf(engine, timing)) {
        return false;
    }
    return (kind != OutputKind::MusicXml && kind != OutputKind::Mxl) || MusicXmlWritable(engine);
}

namespace {

// Writes the output of the kind its name says. The wizard (`fromWizard`) saves the score it has
// built and shows an audio render's progress; the batch conversion writes the score straight
// from the picture.
bool MakeOutput(const EngineContext& engine, bool fromWizard) {
    if (!CanMakeOutput(engine)) {
        return false;
    }
    switch (OutputKindOf(engine.state.OutputPath)) {
        case OutputKind::Midi:
            return WriteMidiFile(engine);
        case OutputKind::Audio:
            return WriteAudio(engine, fromWizard);
        case OutputKind::MusicXml:
            return WriteMusicXmlFile(engine, false);
        case OutputKind::Mxl:
            return WriteMusicXmlFile(engine, true);
        case OutputKind::MuseScore:
        case OutputKind::Unwritable:
            break;
    }
    return fromWizard ? SaveScore(engine) : WriteScore(engine);
}

}  // namespace

bool WriteOutput(const EngineContext& engine) {
    return MakeOutput(engine, false);
}

bool SaveOutput(const EngineContext& engine) {
    return MakeOutput(engine, true);
}

}  // namespace pictone
