// Wrapping the long lines of a score and saving it.
#pragma once

#include <string_view>

#include "engine/enginecontext.h"
#include "platform/textlist.h"

namespace pictone {

// Appends line to list in pieces of at most 80 characters: the first 80, then four spaces and the
// next 76, and so on. The split falls at a fixed position, even inside a token.
void AddWrappedLine(std::string_view line, TextList& list);

// Appends the colour line in pieces of at most 75 characters, continuations starting with five
// spaces. A closing quote that would stand alone on the last piece joins the piece before it.
void WrapColourLine(std::string_view line, TextList& list);

// Writes ScoreLines to OutputPath, each line followed by CR LF. An existing file is replaced (with
// a warning in verbose mode). A failed save is reported, leaves any existing file as it was and
// answers false.
bool SaveScore(const EngineContext& engine);

}  // namespace pictone
