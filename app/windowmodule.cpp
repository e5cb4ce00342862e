// The window module's side of WindowModule: the GUI application object, message boxes and the
// wizard with its audio device, and playing from the command line.
#include "app/windowmodule.h"

#include <QApplication>
#include <QIcon>
#include <memory>

#include "app/dialogoutput.h"
#include "app/liveplay.h"
#include "playback/musicplayer.h"
#include "res/qttranslations.h"
#include "wizard/filedialogs.h"
#include "wizard/ptnwizard.h"

namespace pictone {

namespace {

// The GUI application object, created on first need.
struct GuiApplication {
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> app;

    void Ensure() {
        if (app) {
            return;
        }
        // Qt sees only the program name, so it takes none of the user's arguments for its own.
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("pictone"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
        InstallQtTranslations();
    }
};

GuiApplication& Gui() {
    static GuiApplication gui;
    return gui;
}

DialogOutput& Dialogs() {
    static DialogOutput dialogs([] { Gui().Ensure(); });
    return dialogs;
}

void ShowDialog(MessageKind kind, const std::string& text) {
    Dialogs().Show(kind, text);
}

// Opens the wizard window and runs until it is closed. From here on messages are dialogs, also
// for a wizard started from a terminal: they belong to the window.
int RunWizard(const AppContext& engine, RoutedOutput& output) {
    Gui().Ensure();
    output.RouteTo(Dialogs());
    // The audio device is looked for while the first pages are shown; it outlives the window.
    AudioOutput audio;
    TPtnWizard PtnWizard(engine, RunFileDialog, &audio);
    PtnWizard.show();
    QApplication::exec();
    return 0;
}

void Finish() {
    Gui().app.reset();
}

}  // namespace

}  // namespace pictone

extern "C" __attribute__((visibility("default"))) const pictone::WindowModule*
pictone_window_module(char* programName) {
    static const pictone::WindowModule module{pictone::kWindowModuleVersion, pictone::ShowDialog,
                                              pictone::RunWizard, pictone::Finish,
                                              pictone::PlayLive};
    pictone::Gui().argv[0] = programName;
    return &module;
}
