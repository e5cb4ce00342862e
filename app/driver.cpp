#include "app/driver.h"

#include <QApplication>
#include <QIcon>
#include <clocale>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/dialogoutput.h"
#include "app/display.h"
#include "app/liveplay.h"
#include "app/messagerouting.h"
#include "app/validation.h"
#include "engine/converterstate.h"
#include "formats/outputfile.h"
#include "platform/pendingfiles.h"
#include "platform/programdir.h"
#include "playback/musicplayer.h"
#include "res/qttranslations.h"
#include "res/translations.h"
#include "wizard/ptnwizard.h"

namespace pictone {

namespace {

// Owns the GUI application object, created on first need.
class GuiApplication {
  public:
    explicit GuiApplication(char* programName) : argv_{programName, nullptr} {}

    void Ensure() {
        if (app_) {
            return;
        }
        // Qt sees only the program name, so it takes none of the user's arguments for its own.
        app_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setApplicationName(QStringLiteral("pictone"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
        InstallQtTranslations();
    }

  private:
    int argc_ = 1;
    char* argv_[2];
    std::unique_ptr<QApplication> app_;
};

// Opens the wizard window and runs until it is closed. From here on messages are dialogs, also for
// a wizard started from a terminal: they belong to the window.
int RunWizard(bool display, GuiApplication& gui, const AppContext& engine, RoutedOutput& output,
              MessageOutput& dialogs) {
    if (!display) {
        engine.messages.ReportError(
            "The wizard window needs a display. Name a bitmap file to convert it on the command "
            "line.");
        return 1;
    }
    gui.Ensure();
    output.RouteTo(dialogs);
    // The audio device is looked for while the first pages are shown; it outlives the window.
    AudioOutput audio;
    TPtnWizard PtnWizard(engine, RunFileDialog, &audio);
    PtnWizard.show();
    QApplication::exec();
    return 0;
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
    GuiApplication gui(argc > 0 ? argv[0] : const_cast<char*>("pictone"));
    ConsoleOutput console;
    DialogOutput dialogs([&gui] { gui.Ensure(); });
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
        status = RunWizard(display, gui, engine, output, dialogs);
    } else {
        try {
            // The output goes straight into the file as it is made, or the music plays.
            status =
                (options.HasLiveOption ? PlayLive(engine, options.LiveArg) : WriteOutput(engine))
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
