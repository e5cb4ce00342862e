#include "app/driver.h"

#include <clocale>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/display.h"
#include "app/messagerouting.h"
#include "app/validation.h"
#include "app/windowloader.h"
#include "engine/converterstate.h"
#include "formats/outputfile.h"
#include "platform/pendingfiles.h"
#include "platform/programdir.h"
#include "platform/textformat.h"
#include "res/translations.h"

namespace pictone {

namespace {

// Opens the wizard window and runs until it is closed. From here on messages are dialogs, also for
// a wizard started from a terminal: they belong to the window.
int RunWizard(bool display, WindowSide& window, const AppContext& engine, RoutedOutput& output) {
    if (!display) {
        engine.messages.ReportError(
            "The wizard window needs a display. Name a bitmap file to convert it on the command "
            "line.");
        return 1;
    }
    std::string error;
    const WindowModule* module = window.Get(error);
    if (module == nullptr) {
        engine.messages.ReportError(FormatText(engine.texts[Res::resewindowunavailable], {error}));
        return 1;
    }
    return module->runWizard(engine, output);
}

// Plays the music instead of writing a file, through the window module, which holds the audio
// device and the MIDI ports.
bool PlayLive(WindowSide& window, const AppContext& engine, const std::string& where) {
    std::string error;
    const WindowModule* module = window.Get(error);
    if (module == nullptr) {
        engine.messages.ReportError(FormatText(engine.texts[Res::resesoundunavailable], {error}));
        return false;
    }
    return module->playLive(engine, where);
}

}  // namespace

int RunPictone(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // A save that Ctrl+C, a kill or a closed terminal interrupts leaves no temporary file.
    InstallPendingFileCleanup();

    CommandLineOptions options;
    RunSettings settings;
    ConverterState state;
    ResStrs texts;
    InitProgramState(options, settings, state);

    const bool display = HasDisplay();
    // The window side is loaded only when a window or a dialog is shown.
    WindowSide window(argc > 0 ? argv[0] : const_cast<char*>("pictone"));
    ConsoleOutput console;
    LateDialogOutput dialogs(window, console);
    RoutedOutput output(StartsOnConsole(display, StderrIsTerminal())
                            ? static_cast<MessageOutput&>(console)
                            : static_cast<MessageOutput&>(dialogs));
    Messages messages(output, settings);

    LoadTranslations(texts, ProgramDirectory());
    ParseCommandLine(std::vector<std::string>(argv, argv + argc), options);

    const AppContext engine{state, options, texts, messages};
    // What a run typed in a terminal will not sound or convert as asked is said there.
    settings.TerminalWarnings = StderrIsTerminal();
    int status = 0;
    if (!ValidateOptions(options, settings, engine)) {
        // Help and version texts are what was asked for; every other stop follows an error.
        const bool shownTexts =
            !options.HasOptionError && (options.HasHelpOption || options.HasVersionOption);
        status = shownTexts ? 0 : 1;
    } else if (settings.WizardMode) {
        // The window's warnings are dialogs, shown with -V only.
        settings.TerminalWarnings = false;
        status = RunWizard(display, window, engine, output);
    } else {
        try {
            // The output goes straight into the file as it is made, or the music plays.
            status = (options.HasLiveOption ? PlayLive(window, engine, options.LiveArg)
                                            : WriteOutput(engine))
                         ? 0
                         : 1;
        } catch (const std::bad_alloc&) {
            // A picture too wide for the memory at hand: say so rather than abort.
            messages.ReportError("Not enough memory to build the score.");
            status = 1;
        }
    }

    ReleaseProgramState(options, state);
    return status;
}

}  // namespace pictone
