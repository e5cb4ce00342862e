// The option record filled from the command line, and the conversion as the command line and the
// window see it: the engine's context together with that record. Below the command line and the
// window nothing reads the record: what it says reaches the engine as parameters and settings.
#pragma once

#include <string>

#include "engine/converterstate.h"
#include "engine/enginecontext.h"

namespace pictone {

// What the command line said, flags and raw argument texts, before any check.
struct CommandLineOptions {
    bool HasColourOption = false;          // -c
    bool HasHelpOption = false;            // -h
    bool HasNoteLengthOption = false;      // -l
    bool HasOutputOption = false;          // -o
    bool HasOffsetOption = false;          // -O
    bool HasTempoOption = false;           // -p
    bool HasStdoutOption = false;          // -s (cleared again by validation)
    bool HasNoTransparentOption = false;   // -t
    bool HasUseTransparentOption = false;  // -T
    bool HasVersionOption = false;         // -v
    bool HasVerboseOption = false;         // -V
    bool HasNoWizardOption = false;        // -w
    bool HasWithWizardOption = false;      // -W
    bool HasNoteTypeOption = false;        // -x
    bool HasHoldOption = false;            // -H
    bool HasVoicesOption = false;          // -i
    bool HasScaleOption = false;           // -k
    bool HasSoundBankOption = false;       // -b
    bool HasNearMiddleCOption = false;     // -M
    bool NearMiddleCWins = false;          // -M came after the last -O: it chooses the offset
    bool HasColumnsOption = false;         // -C
    bool HasRepeatsOption = false;         // -r
    bool HasLiveOption = false;            // -P
    bool HasFileArgument = false;          // at least one file argument
    bool HasTooManyFiles = false;          // more than one file argument
    bool HasOptionError = false;           // the parser reported at least one error
    std::string ColourArg;
    std::string NoteLengthArg;
    std::string OutputArg;  // UTF-8
    std::string OffsetArg;
    std::string TempoArg;
    std::string NoteTypeArg;
    std::string VoicesArg;
    std::string ScaleArg;
    std::string SoundBankArg;  // UTF-8
    std::string ColumnsArg;
    std::string RepeatsArg;
    std::string LiveArg;  // where -P plays, UTF-8
    std::string FileArg;  // the first file argument, UTF-8
};

// The engine's context with the option record beside it, for the validation and the window.
struct AppContext {
    ConverterState& state;
    const CommandLineOptions& options;
    const ResStrs& texts;
    Messages& messages;

    // What the engine's operations touch.
    operator EngineContext() const { return {state, texts, messages}; }
};

// The -o path when one was given, else null: the output then goes beside the picture.
inline const std::string* OutputOption(const CommandLineOptions& options) {
    return options.HasOutputOption ? &options.OutputArg : nullptr;
}

// Clears the option record and the run settings and gives the state its start values.
inline void InitProgramState(CommandLineOptions& options, RunSettings& settings,
                             ConverterState& state) {
    options = CommandLineOptions{};
    InitConverterState(settings, state);
}

// Releases the conversion state, then clears the option record.
inline void ReleaseProgramState(CommandLineOptions& options, ConverterState& state) {
    ReleaseConverterState(state);
    options = CommandLineOptions{};
}

}  // namespace pictone
