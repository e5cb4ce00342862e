// Saves a picture of every page of the wizard window as PNG files, for the README:
//
//   wizard-screenshots OUTPUT_DIR PREFIX BITMAP [CATALOGUE.po]
//
// writes OUTPUT_DIR/PREFIX-1-bitmap.png to PREFIX-7-output.png, PREFIX-8-replace.png with
// the question Finish asks before replacing a file (over the window, answered No),
// PREFIX-9-play.png with the last page while Play plays, PREFIX-10-bitmap-playing.png with the
// first page playing and its playhead, PREFIX-11-output-wide.png with the last page of a
// window made larger, and PREFIX-12-exported.png with the last page just after Export. The window
// is walked the way a user walks it (the check box ticked, so that every page shows); the progress
// page is taken half-way through the build. With a catalogue, its texts replace the English ones.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. Play plays silently here,
// its clock held at a column, so that the pictures are the same on every run and on machines
// without sound.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/commandlinetext.h"
#include "engine/bitmaploader.h"
#include "engine/converterstate.h"
#include "playback/musicplayer.h"
#include "res/qttranslations.h"
#include "res/translations.h"
#include "sound/synthesiser.h"
#include "wizard/ptnwizard.h"
#include "wizard/screenshotrun.h"
#include "wizard/soundsettings.h"
#include "wizard/transport.h"

using namespace pictone;

namespace {

// Plays from the start of the music, the clock held in `column`.
void PlayAt(TPtnWizard& window, StillPlayer& player, std::int64_t column) {
    window.PlayTransport().Seek(0);
    window.findChild<QPushButton*>(QStringLiteral("PlayButton"))->click();
    player.HoldAt(column);
    window.PlayTransport().Poll();
}

// Saves the window as picture `number` of the set.
bool Save(QWidget& window, const ScreenshotRun& run, int number, const char* name) {
    QApplication::processEvents();
    return SavePicture(window.grab(), run.PathOf(QStringLiteral("%1-%2").arg(number).arg(name)));
}

void ClickNext(QWidget& window) {
    window.findChild<QPushButton*>(QStringLiteral("NextButton"))->click();
}

void ClickPrev(QWidget& window) {
    window.findChild<QPushButton*>(QStringLiteral("PrevButton"))->click();
}

// The last page's command line as the installed program shows it for a user's own picture.
void ShowUsersCommandLine(QWidget& window, const std::string& picture) {
    auto* line = window.findChild<QLineEdit*>(QStringLiteral("CommandLineEdit"));
    QString shown = line->text();
    const QString program =
        QString::fromStdString(ShellQuote(SoundSettings::ProgramName().toStdString()));
    shown.replace(0, program.size(), QStringLiteral("pictone"));
    shown.replace(QString::fromStdString(ShellQuote(
                      QFileInfo(QString::fromStdString(picture)).absoluteFilePath().toStdString())),
                  QStringLiteral("/home/user/Pictures/") +
                      QString::fromStdString(picture.substr(picture.rfind('/') + 1)));
    line->setText(shown);
    line->setCursorPosition(0);
}

}  // namespace

int main(int argc, char** argv) {
    ScreenshotRun run(argc, argv);
    if (!run.Ready()) {
        return run.Status();
    }
    ConverterState& state = run.state;
    const AppContext& engine = run.engine;
    state.OutputPath =
        "/home/user/Music/" + state.OutputPath.substr(state.OutputPath.rfind('/') + 1);

    // Export's dialog is answered with a file in a scratch folder; the browse buttons are not used.
    QTemporaryDir exports(QDir::temp().filePath(QStringLiteral("pictone-XXXXXX")));
    const QString exported = exports.filePath(QStringLiteral("heart.mid"));
    const FileDialogRunner dialogs = [&exported](QWidget*, const FileDialogRequest&) {
        return std::optional<QString>(exported);
    };
    StillPlayer player;
    TPtnWizard window(engine, dialogs, player);
    window.show();
    bool ok = Save(window, run, 1, "bitmap");
    PlayAt(window, player, 6);
    ok = ok && Save(window, run, 10, "bitmap-playing");
    window.PlayTransport().Stop();
    window.PlayTransport().Seek(0);
    ClickNext(window);
    window.findChild<QCheckBox*>(QStringLiteral("UseTransparentColorCheckBox"))->setChecked(true);
    ok = ok && Save(window, run, 2, "transparency");
    ClickNext(window);
    ok = ok && Save(window, run, 3, "colour");
    ClickNext(window);
    ok = ok && Save(window, run, 4, "offset");
    ClickNext(window);
    ok = ok && Save(window, run, 5, "notes");

    // The progress page lasts as long as the build: take it half-way.
    const ProgressHook hook = state.OnProgress;
    bool taken = false;
    state.OnProgress = [&](std::int32_t percent) {
        hook(percent);
        if (!taken && percent >= 50) {
            taken = true;
            ok = Save(window, run, 6, "progress") && ok;
        }
    };
    ClickNext(window);
    state.OnProgress = hook;
    ShowUsersCommandLine(window, state.BitmapPath);
    ok = ok && taken && Save(window, run, 7, "output");

    // Play, taken with the playhead in the middle of the picture.
    PlayAt(window, player, state.Picture->Width() / 2);
    ok = ok && Save(window, run, 9, "play");
    window.PlayTransport().Stop();
    // Export says what it wrote, for a moment.
    window.findChild<QPushButton*>(QStringLiteral("ExportButton"))->click();
    ok = ok && QFileInfo::exists(exported) && Save(window, run, 12, "exported");
    // Finish over a file that exists asks first; the shot is taken while it asks, then No.
    QTemporaryDir scratch(QDir::temp().filePath(QStringLiteral("pictone-XXXXXX")));
    const QString existing =
        scratch.filePath(QString::fromStdString(state.OutputPath).section('/', -1));
    QFile file(existing);
    ok = ok && file.open(QIODevice::WriteOnly) && file.write("old score\r\n") > 0;
    file.close();
    const std::string shownPath = state.OutputPath;
    state.OutputPath = existing.toStdString();
    ClickPrev(window);
    ClickNext(window);  // the output page again, now naming the existing file
    ShowUsersCommandLine(window, state.BitmapPath);
    bool asked = false;
    QTimer::singleShot(0, &window, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        asked = true;
        ok = SavePicture(WindowWithBox(window, *box, 0), run.PathOf(QStringLiteral("8-replace"))) &&
             ok;
        box->button(QMessageBox::No)->click();
    });
    ClickNext(window);
    ok = ok && asked && window.isVisible();

    // A larger window: the picture beside the score, under the path shown before.
    state.OutputPath = shownPath;
    ClickPrev(window);
    ClickNext(window);
    window.resize(900, 560);
    ShowUsersCommandLine(window, state.BitmapPath);
    PlayAt(window, player, 7);
    ok = ok && Save(window, run, 11, "output-wide");
    window.PlayTransport().Stop();
    return ok ? 0 : 1;
}
