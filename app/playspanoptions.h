// The options that choose which columns MIDI, audio and MusicXML files play and how often: the
// range as typed ("FIRST-LAST" or "FIRST+COUNT", columns counted from 0 as -c counts them), its
// checks against the picture, and the same choice as arguments of the equivalent command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/commandlineoptions.h"
#include "engine/playspan.h"

namespace pictone {

// Reads "FIRST-LAST" (both included) or "FIRST+COUNT": decimal digits only, LAST not before
// FIRST, COUNT at least 1. The range may still lie outside a picture.
bool ParseColumnRange(std::string_view text, int& first, int& count);

// Reads -C and -r into span; reports an invalid value, a range outside the loaded picture or a
// repeat count outside 1..kMaxPlayRepeats, and answers false. Without a picture (the wizard
// opened without one) the range is kept as given, and clamped to the picture that plays it.
bool ParsePlaySpanOptions(const CommandLineOptions& options, const EngineContext& engine,
                          PlaySpan& span);

// A run that writes the score with -C or -r: tells (a notice) that the score is the whole picture.
void NoticeScoreIsWhole(const CommandLineOptions& options, const EngineContext& engine);

// The options that choose state.Span, when it is not the whole picture once: "-C", "FIRST-LAST"
// and "-r", "N" (only when N is not 1), the range clamped to the loaded picture.
void AddPlaySpanArguments(const ConverterState& state, std::vector<std::string>& args);

}  // namespace pictone
