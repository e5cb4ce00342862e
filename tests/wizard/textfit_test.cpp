// Every text of the wizard fits where it is shown: each page walked in every shipped language at
// the window's default size, with the status lines that come and go (a failed reload, an export)
// showing, and every label, button, list item and combo box item measured against its room. Also
// the output page's line on the kind of file its path writes, and Export's fading status line.
#include <QAbstractAnimation>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>

#include "bmp_writer.h"
#include "formats/outputformats.h"
#include "res/translations.h"
#include "sound/soundbank.h"
#include "temp_dir.h"
#include "textfit.h"
#include "wizard/ptnwizard.h"
#include "wizard_harness.h"

namespace pictone {
namespace {

using test::Harness;
using test::Q;
using test::TempDir;
using test::TextFit;

// The heart, copied where the test may replace it.
std::string CopyHeart(const TempDir& dir) {
    return dir.Write("heart.bmp", test::ReadFile(std::string(PICTONE_EXAMPLES) + "/heart.bmp"));
}

// Replaces the picture as a paint program saves: a new file renamed over the old one.
void SaveByRename(const TempDir& dir, const std::string& path, const std::string& content) {
    const std::string temporary = dir.Write("saving.tmp", content);
    QVERIFY(std::rename(temporary.c_str(), path.c_str()) == 0);
}

// Finishes the hold and the fade of the status line at once.
void FinishFade(QLabel* status) {
    for (auto* animation : status->findChildren<QAbstractAnimation*>()) {
        if (animation->state() == QAbstractAnimation::Running &&
            animation->parent() == static_cast<QObject*>(status)) {
            animation->setCurrentTime(animation->totalDuration());
        }
    }
}

}  // namespace

class TextFitTest : public QObject {
    Q_OBJECT

  private slots:
    void everyTextFitsOnEveryPage_data();
    void everyTextFitsOnEveryPage();
    void aTimeOfHoursFitsBesidePlay();
    void outputPageNamesTheKindItWrites();
    void exportSaysWhatItWroteAndTheLineFades();
    void failedExportSaysNothingWritten();

  private:
    TempDir dir_;
};

void TextFitTest::everyTextFitsOnEveryPage_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << QString();
    QTest::newRow("de") << QStringLiteral("de");
    QTest::newRow("ja") << QStringLiteral("ja");
}

void TextFitTest::everyTextFitsOnEveryPage() {
    QFETCH(QString, language);
    Harness h;
    if (!language.isEmpty()) {
        ApplyCatalogueFile(h.texts, std::string(PICTONE_CATALOGUES) + "/pictone." +
                                        language.toStdString() + ".po");
        QVERIFY(h.texts[Res::resnextbuttoncaption] != "&Next");
    }
    const QString name = language.isEmpty() ? QStringLiteral("en") : language;
    // Measured without its glyphs, a text says nothing of the room it takes.
    if (language == QLatin1String("ja")) {
        QVERIFY2(!QFontDatabase::families(QFontDatabase::Japanese).isEmpty(),
                 "no Japanese font is installed (.ci/setup installs one)");
    }
    const std::string pic = CopyHeart(dir_);
    std::vector<std::string> args = {"-W", "-o", dir_.File("heart.mus"), pic};
    // A sound bank shows the offset page's line on the rows it cannot sound.
    const std::vector<std::string> banks = FindSoundBanks(SoundBankFolders());
    if (!banks.empty()) {
        args.insert(args.begin(), {"-b", banks.front()});
    }
    QVERIFY(h.CommandLine(args));
    h.Open();
    // The default size is the smallest the window allows.
    QCOMPARE(h.window->size(), h.window->minimumSize());

    TextFit fit;
    const auto check = [&](const char* what) {
        fit.Check(h.window.get(), name + QLatin1Char(' ') + h.Page() + QLatin1Char(' ') + what);
    };
    check("");
    // A save that does not load: the preview's status line says why, on the first page.
    QSignalSpy reloaded(h.window.get(), &TPtnWizard::pictureReloaded);
    const std::string good = test::ReadFile(pic);
    SaveByRename(dir_, pic, good.substr(0, 40));
    QVERIFY(reloaded.wait(5000));
    QVERIFY(!h.Find<QLabel>("PreviewStatusLabel")->text().isEmpty());
    check("after a failed reload");
    SaveByRename(dir_, pic, good);
    QVERIFY(reloaded.wait(5000));

    h.Next();
    h.Find<QCheckBox>("UseTransparentColorCheckBox")->setChecked(true);
    check("");
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("TransparentColorPage"));
    check("");
    // The dialog of each colour's sound, over the page.
    int dialogTexts = 0;
    QTimer::singleShot(0, h.window.get(), [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            const int before = fit.Measured();
            fit.Check(dialog, name + QStringLiteral(" sound dialog"));
            dialogTexts = fit.Measured() - before;
            dialog->reject();
        }
    });
    h.Button("ColorSoundButton")->click();
    QVERIFY(dialogTexts > 100);  // its labels, check boxes and the instruments' list
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    check("");
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("NoteTypePage"));
    check("");
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    check("");
    // Every kind the path can name, and the line Export leaves.
    for (const char* output :
         {"heart.mid", "heart.flac", "heart.musicxml", "heart.mxl", "heart.png", "heart.mus"}) {
        h.Find<QLineEdit>("MusPathEdit")->setText(Q(dir_.File(output)));
        check(output);
    }
    // A long name is shortened in its middle to fit beside the kind.
    h.answers.push_back(
        Q(dir_.File("heart-exported-under-a-name-longer-than-the-row-is-wide.mid")));
    h.Button("ExportButton")->click();
    QVERIFY(h.Find<QLabel>("ExportStatusLabel")->text().contains(QStringLiteral("heart-")));
    check("after Export");

    QVERIFY2(fit.Measured() > 50, "too few texts measured");
    for (const QString& finding : fit.Findings()) {
        qWarning("%s", qPrintable(finding));
    }
    QVERIFY2(fit.Findings().isEmpty(), qPrintable(fit.Findings().join(QLatin1Char('\n'))));
}

void TextFitTest::aTimeOfHoursFitsBesidePlay() {
    // 2,000 whole notes at 125 quarter notes a minute last 1:04:00.
    Harness h;
    const std::vector<Colour> pixels(2000 * 2, 0x102030);
    QVERIFY(h.CommandLine(
        {"-W", "-l", "1", "-p", "125", dir_.Write("long.bmp", test::MakeBmp24(2000, 2, pixels))}));
    h.Open();
    QCOMPARE(h.Find<QLabel>("PlayTimeLabel")->text(), QStringLiteral("0:00 / 1:04:00"));
    h.window->PlayTransport().Seek(1999);
    QCOMPARE(h.Find<QLabel>("PlayTimeLabel")->text(), QStringLiteral("1:03:58 / 1:04:00"));
    TextFit fit;
    fit.Check(h.window.get(), QStringLiteral("an hour"));
    QVERIFY2(fit.Findings().isEmpty(), qPrintable(fit.Findings().join(QLatin1Char('\n'))));
}

void TextFitTest::outputPageNamesTheKindItWrites() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", "-o", dir_.File("kind.mus"), CopyHeart(dir_)}));
    h.Open();
    h.WalkTo("MusPathPage");
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    // The caption stays; the kind is said on the line under the path.
    QCOMPARE(h.Find<QLabel>("MusPathLabel")->text(), QStringLiteral("Muse Data File Path:"));
    QLabel* kind = h.Find<QLabel>("OutputKindLabel");
    QVERIFY(kind->isVisible());
    QCOMPARE(kind->text(), QStringLiteral("Muse data file"));
    const std::pair<const char*, const char*> cases[] = {
        {"song.mid", "MIDI file"},
        {"song.MIDI", "MIDI file"},
        {"song.wav", "Audio, WAV"},
        {"song.FLAC", "Audio, FLAC"},
        {"song.ogg", "Audio, Ogg Vorbis"},
        {"song.opus", "Audio, Opus"},
        {"song.mp3", "Audio, MP3"},
        {"song.aif", "Audio, AIFF"},
        {"song.musicxml", "Sheet music, MusicXML"},
        {"song.xml", "Sheet music, MusicXML"},
        {"song.mxl", "Sheet music, compressed MusicXML"},
        {"song.png", "Not a kind of file pictone writes"},
        {"song.mus", "Muse data file"},
        {"song", "Muse data file"},
    };
    for (const auto& [path, expected] : cases) {
        // Each new path names its kind at once.
        h.Find<QLineEdit>("MusPathEdit")->setText(Q(dir_.File(path)));
        QCOMPARE(kind->text(), QString::fromLatin1(expected));
        QCOMPARE(kind->text(), Q(OutputKindName(OutputFormatOf(dir_.File(path)), h.texts)));
    }
    h.Find<QLineEdit>("MusPathEdit")->clear();
    QVERIFY(kind->text().isEmpty());
    // The name follows the language.
    Harness german;
    ApplyCatalogueFile(german.texts, std::string(PICTONE_CATALOGUES) + "/pictone.de.po");
    QVERIFY(german.CommandLine({"-W", "-o", dir_.File("kind.mid"), CopyHeart(dir_)}));
    german.Open();
    german.WalkTo("MusPathPage");
    QCOMPARE(german.Find<QLabel>("OutputKindLabel")->text(), QStringLiteral("MIDI-Datei"));
}

void TextFitTest::exportSaysWhatItWroteAndTheLineFades() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", "-o", dir_.File("fade.mus"), CopyHeart(dir_)}));
    h.Open();
    h.WalkTo("MusPathPage");
    QLabel* status = h.Find<QLabel>("ExportStatusLabel");
    QVERIFY(status->text().isEmpty());
    const std::pair<const char*, const char*> exports[] = {
        {"fade-export.mid", "Exported fade-export.mid"},
        {"fade-export.wav", "Exported fade-export.wav"},
    };
    for (const auto& [file, expected] : exports) {
        h.answers.push_back(Q(dir_.File(file)));
        h.Button("ExportButton")->click();
        QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
        QVERIFY(!test::ReadFile(dir_.File(file)).empty());
        QCOMPARE(status->text(), QString::fromLatin1(expected));
        QVERIFY(status->isVisible());
        // The full path is in its tooltip.
        QCOMPARE(status->toolTip(), Q(dir_.File(file)));
        FinishFade(status);
        QVERIFY(status->text().isEmpty());
        QVERIFY(status->toolTip().isEmpty());
    }
    QVERIFY(h.Messages().empty());
    // Leaving the page takes the line away too.
    h.answers.push_back(Q(dir_.File("fade-again.mid")));
    h.Button("ExportButton")->click();
    QVERIFY(!status->text().isEmpty());
    h.Prev();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    QVERIFY(status->text().isEmpty());
}

void TextFitTest::failedExportSaysNothingWritten() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", "-o", dir_.File("fail.mus"), CopyHeart(dir_)}));
    h.Open();
    h.WalkTo("MusPathPage");
    QLabel* status = h.Find<QLabel>("ExportStatusLabel");
    // A folder that does not exist, a kind pictone does not write, a dialog cancelled.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(Q(dir_.File("missing/out.mid"))),
          std::optional<QString>(Q(dir_.File("out.png"))), std::optional<QString>()}) {
        const std::size_t before = h.Messages().size();
        h.answers.push_back(answer);
        h.Button("ExportButton")->click();
        QVERIFY(status->text().isEmpty());
        QCOMPARE(h.Messages().size(), before + (answer ? 1 : 0));
    }
}

}  // namespace pictone

QTEST_MAIN(pictone::TextFitTest)
#include "textfit_test.moc"
