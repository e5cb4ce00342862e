// Saves pictures of the wizard's sound controls as PNG files, for the README:
//
//   sound-screenshots OUTPUT_DIR PREFIX BITMAP [CATALOGUE.po]
//
// writes OUTPUT_DIR/PREFIX-sound.png, the dialog of each colour's sound over the note page with
// a scale and key chosen, PREFIX-drums.png, the same dialog with the second colour playing drums,
// PREFIX-command.png, the last page with the command line that makes the same file,
// PREFIX-bank-gaps.png, the offset page naming the rows that the first sound bank found has no
// sound for (made only when there is one), PREFIX-offset-outside.png, the offset page when the
// rows leave the MIDI keys in a pentatonic scale, PREFIX-drum-rows.png, the offset page naming
// each row's drum, and PREFIX-loop.png, the last page of a run given a range of columns to repeat.
// The picture and the output are shown as a user's files in their home folder and the program by
// its installed name, whatever the paths of this run. The settings the wizard remembers go to a
// temporary folder, never the user's. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/commandlinetext.h"
#include "engine/bitmaploader.h"
#include "engine/converterstate.h"
#include "res/qttranslations.h"
#include "res/translations.h"
#include "wizard/ptnwizard.h"
#include "wizard/screenshotrun.h"
#include "wizard/soundsettings.h"
#include "wizard/voicedialog.h"

using namespace pictone;

namespace {

void ClickNext(QWidget& window) {
    window.findChild<QPushButton*>(QStringLiteral("NextButton"))->click();
}

// The offset page at offset 0 with the first sound bank found chosen, which has no sound for the
// highest notes; the offset and the built-in sound are chosen again afterwards. Without a bank
// there is no such picture.
bool SaveBankGaps(QWidget& window, const QString& path) {
    auto* banks = window.findChild<QComboBox*>(QStringLiteral("SoundBankComboBox"));
    if (banks->count() < 2) {
        std::fprintf(stderr, "no sound bank found: %s not made\n", path.toLocal8Bit().constData());
        return true;
    }
    auto* offset = window.findChild<QSpinBox*>(QStringLiteral("OffsetUpDown"));
    const int shownOffset = offset->value();
    offset->setValue(0);
    // Chosen as a user chooses it.
    banks->setCurrentIndex(1);
    emit banks->activated(1);
    QApplication::processEvents();
    const bool saved = SavePicture(window.grab(), path);
    banks->setCurrentIndex(0);
    emit banks->activated(0);
    offset->setValue(shownOffset);
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    ScreenshotRun run(argc, argv);
    if (!run.Ready()) {
        return run.Status();
    }
    ConverterState& state = run.state;
    const AppContext& engine = run.engine;
    const std::string name = state.BitmapPath.substr(state.BitmapPath.rfind('/') + 1);
    state.OutputPath = "/home/user/Music/" + name.substr(0, name.rfind('.')) + ".mid";
    state.UseTransparentColour = true;  // white stays silent
    state.TopOffset = 30;

    TPtnWizard window(engine, RunFileDialog, nullptr);
    window.show();
    bool ok = true;
    for (int i = 0; i < 8 && window.CurrentPage()->objectName() != QStringLiteral("NoteTypePage");
         ++i) {
        if (window.CurrentPage()->objectName() == QStringLiteral("OffsetPage")) {
            ok = SaveBankGaps(window, run.PathOf(QStringLiteral("bank-gaps")));
        }
        ClickNext(window);
    }
    window.findChild<QComboBox*>(QStringLiteral("ScaleComboBox"))
        ->setCurrentText(QStringLiteral("dorian"));
    window.findChild<QComboBox*>(QStringLiteral("KeyComboBox"))
        ->setCurrentText(QStringLiteral("D"));
    bool shot = false;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<VoiceDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        // The first colour (the brightest) shown: a violin, a little softer, held.
        dialog->findChild<QComboBox*>(QStringLiteral("VoiceInstrumentComboBox"))
            ->setCurrentIndex(41);
        dialog->findChild<QSpinBox*>(QStringLiteral("VoiceVolumeSpinBox"))->setValue(90);
        dialog->findChild<QCheckBox*>(QStringLiteral("VoiceHoldCheckBox"))->setChecked(true);
        QApplication::processEvents();
        shot = SavePicture(WindowWithBox(window, *dialog, 16), run.PathOf(QStringLiteral("sound")));
        dialog->accept();
    });
    window.findChild<QPushButton*>(QStringLiteral("NoteSoundButton"))->click();
    // The dialog again, the second colour playing drums; cancelled, so the rest stays as it was.
    bool drumsShot = false;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<VoiceDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        dialog->findChild<QComboBox*>(QStringLiteral("VoiceColorComboBox"))->setCurrentIndex(1);
        auto* instruments =
            dialog->findChild<QComboBox*>(QStringLiteral("VoiceInstrumentComboBox"));
        instruments->setCurrentIndex(instruments->count() - 1);
        QApplication::processEvents();
        drumsShot =
            SavePicture(WindowWithBox(window, *dialog, 16), run.PathOf(QStringLiteral("drums")));
        dialog->reject();
    });
    window.findChild<QPushButton*>(QStringLiteral("NoteSoundButton"))->click();
    ClickNext(window);

    // The command line as the installed program shows it for the user's own files.
    const auto userCommandLine = [&](QWidget& shownWindow) {
        auto* line = shownWindow.findChild<QLineEdit*>(QStringLiteral("CommandLineEdit"));
        QString shown = line->text();
        const QString program =
            QString::fromStdString(ShellQuote(SoundSettings::ProgramName().toStdString()));
        shown.replace(0, program.size(), QStringLiteral("pictone"));
        shown.replace(QString::fromStdString(ShellQuote(state.BitmapPath)),
                      QStringLiteral("/home/user/Pictures/") + QString::fromStdString(name));
        line->setText(shown);
        line->setCursorPosition(0);
        QApplication::processEvents();
    };
    userCommandLine(window);
    ok = SavePicture(window.grab(), run.PathOf(QStringLiteral("command"))) && shot && drumsShot &&
         ok;

    // A scale of five steps to the octave at offset 0: the offset page says that the rows leave
    // the MIDI keys and which offset fits, and Play waits for it.
    auto* prev = window.findChild<QPushButton*>(QStringLiteral("PrevButton"));
    auto* scales = window.findChild<QComboBox*>(QStringLiteral("ScaleComboBox"));
    auto* offset = window.findChild<QSpinBox*>(QStringLiteral("OffsetUpDown"));
    prev->click();
    scales->setCurrentText(QStringLiteral("minor-pentatonic"));
    ClickNext(window);
    prev->click();
    prev->click();
    offset->setValue(0);
    QApplication::processEvents();
    ok = SavePicture(window.grab(), run.PathOf(QStringLiteral("offset-outside"))) && ok;

    // Back on the note page in the dorian scale at offset 30, the second colour plays drums; the
    // offset page names each row's drum.
    offset->setValue(30);
    ClickNext(window);
    scales->setCurrentText(QStringLiteral("dorian"));
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<VoiceDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        dialog->findChild<QComboBox*>(QStringLiteral("VoiceColorComboBox"))->setCurrentIndex(1);
        auto* instruments =
            dialog->findChild<QComboBox*>(QStringLiteral("VoiceInstrumentComboBox"));
        instruments->setCurrentIndex(instruments->count() - 1);
        dialog->accept();
    });
    window.findChild<QPushButton*>(QStringLiteral("NoteSoundButton"))->click();
    prev->click();
    QApplication::processEvents();
    ok = (window.CurrentPage()->objectName() == QStringLiteral("OffsetPage") &&
          SavePicture(window.grab(), run.PathOf(QStringLiteral("drum-rows")))) &&
         ok;

    // The last page of a run given a range of columns and a repeat count (-C 3-6 -r 4).
    window.close();
    state.Span = PlaySpan{3, 4, 4};
    TPtnWizard looped(engine, RunFileDialog, nullptr);
    looped.show();
    for (int i = 0; i < 8 && looped.CurrentPage()->objectName() != QStringLiteral("MusPathPage");
         ++i) {
        ClickNext(looped);
    }
    userCommandLine(looped);
    ok = SavePicture(looped.grab(), run.PathOf(QStringLiteral("loop"))) && ok;
    return ok ? 0 : 1;
}
