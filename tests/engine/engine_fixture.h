// One conversion set up as the driver sets it up, with messages recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include "engine/enginecontext.h"
#include "recording_output.h"
#include "temp_dir.h"

namespace pictone::test {

class EngineTest : public ::testing::Test {
  protected:
    EngineTest() { InitConverterState(settings, state); }
    ~EngineTest() override { ReleaseConverterState(state); }

    RunSettings settings;
    ConverterState state;
    ResStrs texts;
    RecordingOutput output;
    Messages messages{output, settings};
    EngineContext engine{state, texts, messages};
    TempDir dir;
};

}  // namespace pictone::test
