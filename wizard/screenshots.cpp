// Saves a picture of every page of the wizard window as PNG files, for the README:
//
//   wizard-screenshots OUTPUT_DIR PREFIX BITMAP [CATALOGUE.po]
//
// writes OUTPUT_DIR/PREFIX-1-bitmap.png to PREFIX-8-play.png. The window is walked the way a
// user walks it (the check box ticked, so that every page shows); the progress page is taken
// half-way through the build, the last page once more while Play plays. With a catalogue, its
// texts replace the English ones. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise; plays on ALSA's default device (HOME's .asoundrc may point it at ALSA's file plugin).
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/bitmaploader.h"
#include "engine/converterstate.h"
#include "res/translations.h"
#include "wizard/musicplayer.h"
#include "wizard/ptnwizard.h"

using namespace pictone;

namespace {

bool Save(QWidget& window, const QString& directory, const QString& prefix, int number,
          const char* name) {
    QApplication::processEvents();
    const QString path =
        QDir(directory).filePath(QStringLiteral("%1-%2-%3.png").arg(prefix).arg(number).arg(name));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
}

void ClickNext(QWidget& window) {
    window.findChild<QPushButton*>(QStringLiteral("NextButton"))->click();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR PREFIX BITMAP [CATALOGUE.po]\n", argv[0]);
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    const QString directory = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);

    CommandLineOptions options;
    RunSettings settings;
    ConverterState state;
    ResStrs texts;
    InitConverterState(options, settings, state);
    if (argc > 4) {
        ApplyCatalogueFile(texts, argv[4]);
    }
    ConsoleOutput console;
    Messages messages(console, settings);
    const EngineContext engine{state, options, texts, messages};
    if (!LoadBitmap(engine, argv[3])) {
        return 1;
    }
    state.OutputPath =
        "/home/user/Music/" + state.OutputPath.substr(state.OutputPath.rfind('/') + 1);

    AudioOutput audio;
    TPtnWizard window(engine, RunFileDialog, &audio);
    window.show();
    bool ok = Save(window, directory, prefix, 1, "bitmap");
    ClickNext(window);
    window.findChild<QCheckBox*>(QStringLiteral("UseTransparentColorCheckBox"))->setChecked(true);
    ok = ok && Save(window, directory, prefix, 2, "transparency");
    ClickNext(window);
    ok = ok && Save(window, directory, prefix, 3, "colour");
    ClickNext(window);
    ok = ok && Save(window, directory, prefix, 4, "offset");
    ClickNext(window);
    ok = ok && Save(window, directory, prefix, 5, "notes");

    // The progress page lasts as long as the build: take it half-way.
    const ProgressHook hook = state.OnProgress;
    bool taken = false;
    state.OnProgress = [&](std::int32_t percent) {
        hook(percent);
        if (!taken && percent >= 50) {
            taken = true;
            ok = Save(window, directory, prefix, 6, "progress") && ok;
        }
    };
    ClickNext(window);
    state.OnProgress = hook;
    ok = ok && taken && Save(window, directory, prefix, 7, "output");

    // Play, taken once some time has been played.
    auto* play = window.findChild<QPushButton*>(QStringLiteral("PlayButton"));
    auto* time = window.findChild<QLabel*>(QStringLiteral("PlayTimeLabel"));
    if (play->isEnabled()) {
        play->click();
        QElapsedTimer waited;
        waited.start();
        while (window.IsPlaying() && time->text().startsWith(QStringLiteral("0:00")) &&
               waited.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        ok = ok && Save(window, directory, prefix, 8, "play");
    }
    return ok ? 0 : 1;
}
