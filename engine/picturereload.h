// Reading the picture's file again after it changed on disk: the new picture replaces the old
// only once it loads, and the settings that still apply are kept.
#pragma once

#include <memory>
#include <string>

#include "engine/enginecontext.h"

namespace pictone {

// Reads engine.state.BitmapPath again into a state of its own, with the top offset and the
// transparency switch of engine.state. Answers it, or null with `error` set to why the file does
// not load (the message text, without a box or console output).
std::unique_ptr<ConverterState> ReadPictureAgain(const EngineContext& engine, std::string& error);

// Moves the picture and palette of `fresh` into `state`. The silent colour stays when the new
// picture still has it (else the first colour is offered), the top offset when it still fits
// (else 0), the transparency switch unless 17 colours force it on; the paths, note settings and
// music choices stay as they are.
void TakeReloadedPicture(ConverterState& state, ConverterState& fresh);

}  // namespace pictone
