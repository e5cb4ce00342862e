// Turning the option record into the run: run settings, help and version texts, the bitmap named
// on the command line, the option values moved into the conversion state, and the warnings about
// conflicting options.
#pragma once

#include "app/commandlineoptions.h"
#include "engine/enginecontext.h"

namespace pictone {

// Runs the checks in their fixed order. Answers true when the run goes on (the wizard or a batch
// conversion, by settings.WizardMode) and false when the program ends; every false answer comes
// after exactly one error or after the help or version text. Clears options.HasStdoutOption.
bool ValidateOptions(CommandLineOptions& options, RunSettings& settings,
                     const EngineContext& engine);

// Reads the options that shape MIDI and audio files (-k scale, -H hold, -i voices, -b sound bank)
// into music. A value that does not read is reported, naming the option and the value (a sound
// bank that cannot be used, naming the file), and answers false.
bool ParseMusicOptions(const CommandLineOptions& options, const EngineContext& engine,
                       MusicChoices& music);

// Sets state.NoteType from options.NoteTypeArg: exactly "0", "1" or "2". Answers false (leaving
// the default 1) for anything else.
bool ParseNoteType(const CommandLineOptions& options, ConverterState& state);

}  // namespace pictone
