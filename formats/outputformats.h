// The kinds of file that pictone writes, one row each: the names that choose it, its filter in the
// save dialogs, the check made before anything is written and its writer. This is the only place
// where a file name becomes a kind of output; the batch conversion, the wizard's Finish and Export
// and both save dialogs read it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/enginecontext.h"
#include "res/resstrs.h"
#include "sound/audiofile.h"

namespace pictone {

class OutputTarget;

enum class OutputKind {
    MuseScore,   // any name but the ones below
    Midi,        // ".mid", ".midi", in any case
    Audio,       // ".wav", ".flac", ".ogg", ".opus", ".mp3", ".aiff", ".aif", in any case: the
                 // synthesiser's rendering
    MusicXml,    // ".musicxml", ".xml", in any case: uncompressed MusicXML
    Mxl,         // ".mxl", in any case: compressed MusicXML
    Unwritable,  // another known media or document format, such as ".png", ".m4a" or ".pdf"
};

// What to write, and where: the output's path; whether the wizard asks, which saves the score it
// has built, while the batch conversion writes straight from the picture; and where an audio
// render reports its progress (nowhere when empty).
struct OutputRequest {
    std::string path;  // UTF-8
    bool fromWizard = false;
    RenderProgress progress;
};

// Reports, and answers false, when the output at `path` cannot be made of this kind (beyond the
// checks that hold for every kind). Nothing is written.
using OutputCheck = bool (*)(const EngineContext& engine, const std::string& path);

// Writes the output that `request` asks for into `target`, opening it once ready to write. See
// OutputTarget for how a failure is told.
using OutputWriter = bool (*)(const EngineContext& engine, const OutputRequest& request,
                              OutputTarget& target);

struct OutputFormat {
    OutputKind kind;
    // The names that choose the row, by how they end, compared without regard to case. The score's
    // row has none: it is the kind of every other name.
    std::span<const std::string_view> extensions;
    // The save dialogs' filter ("Name|*.a;*.b"); rows that share one are offered once. None for a
    // kind that is not offered.
    std::optional<Res> filter;
    OutputCheck check;                     // nullptr: nothing beyond the checks for every kind
    OutputWriter write;                    // nullptr: never written
    AudioFormat audio = AudioFormat::Wav;  // the encoding of an Audio row
    // What the row writes, as people call it ("MIDI file"); with `detail` as its argument when
    // the text has one ("Audio, %0:s" with "FLAC").
    Res name = Res::resmusekindname;
    std::string_view detail = {};
};

// Every row, the score's first, then in the order in which the save dialogs offer them.
std::span<const OutputFormat> OutputFormats();

// The row whose extension ends `path`; the score's row when none does.
const OutputFormat& OutputFormatOf(std::string_view path);

// The audio format an output path names by its extension, compared without regard to case:
// ".wav", ".flac", ".ogg", ".opus", ".mp3", ".aiff" or ".aif". False for any other name.
bool AudioFormatOfPath(std::string_view path, AudioFormat& format);

// The kind of file that `format` writes, as people call it, in the current language: "MIDI file",
// "Audio, FLAC", "Sheet music, MusicXML", "Muse data file".
std::string OutputKindName(const OutputFormat& format, const ResStrs& texts);

// The save dialogs' filter text in the current language: the score's first filter, the filter of
// every other kind that is offered, in the table's order, then the rest of the score's filter (all
// files).
std::string SaveDialogFilter(const ResStrs& texts);

}  // namespace pictone
