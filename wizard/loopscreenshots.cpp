// Saves pictures of the wizard's loop as PNG files, for the README:
//
//   loop-screenshots OUTPUT_DIR PREFIX BITMAP [CATALOGUE.po]
//
// writes OUTPUT_DIR/PREFIX-loop-band.png, the first page playing columns 3 to 6 in a loop (chosen
// with Shift and the arrows, looped with Shift+L), the band over them and the playhead inside,
// and PREFIX-loop-export.png, the last page offering that loop for its file, ticked, four times,
// with the command line that makes the same file. The picture and the output are shown as a
// user's files in their home folder and the program by its installed name. Plays nothing; runs
// on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <string>

#include "app/commandlinetext.h"
#include "playback/player.h"
#include "sound/synthesiser.h"
#include "wizard/ptnwizard.h"
#include "wizard/screenshotrun.h"
#include "wizard/soundsettings.h"
#include "wizard/transport.h"

using namespace pictone;

namespace {

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

}  // namespace

int main(int argc, char** argv) {
    ScreenshotRun run(argc, argv);
    if (!run.Ready()) {
        return run.Status();
    }
    ConverterState& state = run.state;
    const std::string picture = state.BitmapPath;
    const std::string name = picture.substr(picture.rfind('/') + 1);
    state.OutputPath = "/home/user/Music/" + name.substr(0, name.rfind('.')) + ".wav";
    state.UseTransparentColour = true;  // the top-left colour stays silent

    StillPlayer player;
    TPtnWizard window(run.engine, RunFileDialog, player);
    window.show();
    QApplication::processEvents();
    // Columns 3 to 6 from the playhead, looped, and the sound held in the loop's third column
    // of its second pass.
    auto* panel = window.findChild<QWidget*>(QStringLiteral("PreviewPanel"));
    window.PlayTransport().Seek(3);
    for (int i = 0; i < 3; ++i) {
        Press(panel, Qt::Key_Right, Qt::ShiftModifier);
    }
    Press(panel, Qt::Key_L, Qt::ShiftModifier);
    window.findChild<QPushButton*>(QStringLiteral("PlayButton"))->click();
    player.HoldAt(6);
    window.PlayTransport().Poll();
    QApplication::processEvents();
    bool ok = SavePicture(window.grab(), run.PathOf(QStringLiteral("loop-band")));

    // The last page: the loop ticked for the file, four times.
    for (int i = 0; i < 8 && window.CurrentPage()->objectName() != QStringLiteral("MusPathPage");
         ++i) {
        window.findChild<QPushButton*>(QStringLiteral("NextButton"))->click();
    }
    window.findChild<QCheckBox*>(QStringLiteral("LoopExportCheckBox"))->setChecked(true);
    window.findChild<QSpinBox*>(QStringLiteral("LoopRepeatsSpinBox"))->setValue(4);
    auto* line = window.findChild<QLineEdit*>(QStringLiteral("CommandLineEdit"));
    QString shown = line->text();
    const QString program =
        QString::fromStdString(ShellQuote(SoundSettings::ProgramName().toStdString()));
    shown.replace(0, program.size(), QStringLiteral("pictone"));
    shown.replace(QString::fromStdString(ShellQuote(
                      QFileInfo(QString::fromStdString(picture)).absoluteFilePath().toStdString())),
                  QStringLiteral("/home/user/Pictures/") + QString::fromStdString(name));
    line->setText(shown);
    line->setCursorPosition(0);
    QApplication::processEvents();
    ok = SavePicture(window.grab(), run.PathOf(QStringLiteral("loop-export"))) && ok;
    return ok ? 0 : 1;
}
