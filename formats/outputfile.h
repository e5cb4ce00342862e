// What the output file holds, chosen by its name (see outputformats.h): the Muse data file, or the
// same notes as a MIDI file, as sound (WAV, FLAC, Ogg Vorbis, Opus, MP3, AIFF) or as sheet music
// (MusicXML). A name of a picture, sound, video or document format that pictone does not write is
// refused, and so is the picture itself as the output. Both the batch conversion and the wizard's
// Finish go through here, and every kind is opened, committed and reported in one place.
#pragma once

#include <string>
#include <string_view>

#include "engine/enginecontext.h"
#include "engine/settings.h"
#include "formats/outputformats.h"
#include "music/music.h"
#include "music/scale.h"

namespace pictone {

// The timing of the music for the current note length and tempo. A note length that cannot be
// played, or a picture whose rows fall outside the MIDI keys in the chosen scale and key at the
// current top offset, is reported (naming a top offset that fits) and answers false.
bool MusicTimingOf(const EngineContext& engine, MusicTiming& timing);
// The same for `settings` in place of the state's own, on the state's picture.
bool MusicTimingOf(const EngineContext& engine, const Settings& settings, MusicTiming& timing);

// Reports that some rows of the picture fall outside what `scale` can give them: with the text
// `withOffset` naming the scale and the top offset that fits, or `withoutOffset` naming the scale
// when none does (fittingOffset < 0).
void ReportRowsOutside(const EngineContext& engine, const ScaleKey& scale, int fittingOffset,
                       Res withOffset, Res withoutOffset);

// The kind of file that a path names, by its extension compared without regard to case.
OutputKind OutputKindOf(std::string_view path);

// Reports, and answers false, when the output cannot be made: its name is of a kind that pictone
// does not write, it is the picture itself (the same file, also through a link), or it is a MIDI
// audio or MusicXML file and the note length cannot be played (or, for MusicXML, a row of the
// picture falls below octave 0, which is reported naming a top offset that fits). Nothing is
// written.
bool CanMakeOutput(const EngineContext& engine, const std::string& path);
// The same for OutputPath.
bool CanMakeOutput(const EngineContext& engine);

// Writes the output of the kind its path names, for every kind: checks (as CanMakeOutput), warns
// before replacing a file, lets the kind's writer open the target and write into it, then commits
// and reports. A failure leaves any existing file as it was. The wizard's Export asks for another
// path than OutputPath this way.
bool WriteFile(const EngineContext& engine, const OutputRequest& request);

// The batch conversion: writes OutputPath, of the kind its name says, straight from the picture.
// Reports any failure (a note length that cannot be played, a failed save) and answers false;
// nothing is then written and an existing file is left as it was.
bool WriteOutput(const EngineContext& engine);

// The wizard's Finish, after BuildScore: saves the built score's lines, or writes the MIDI,
// audio or MusicXML file for the same notes. An audio render reports its progress to OnProgress
// when it is set. Failures as for WriteOutput.
bool SaveOutput(const EngineContext& engine);

}  // namespace pictone
