// What the engine's reporting operations touch: the conversion state, the current texts and the
// message routines. The driver (or a test) builds one and passes it in.
#pragma once

#include "engine/converterstate.h"
#include "platform/messages.h"
#include "res/resstrs.h"

namespace pictone {

struct EngineContext {
    ConverterState& state;
    const ResStrs& texts;
    Messages& messages;
};

}  // namespace pictone
