// Every text of the wizard fits where it is shown: each page walked in every shipped language at
// the window's default size, with the status lines that come and go (a failed reload, an export)
// showing, and every label, button, list item and combo box item measured against its room.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <string>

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

}  // namespace

class TextFitTest : public QObject {
    Q_OBJECT

  private slots:
    void everyTextFitsOnEveryPage_data();
    void everyTextFitsOnEveryPage();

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
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    check("");
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("NoteTypePage"));
    check("");
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    check("");
    // Every kind the path can name.
    for (const char* output :
         {"heart.mid", "heart.flac", "heart.musicxml", "heart.mxl", "heart.png", "heart.mus"}) {
        h.Find<QLineEdit>("MusPathEdit")->setText(Q(dir_.File(output)));
        check(output);
    }

    QVERIFY2(fit.Measured() > 50, "too few texts measured");
    for (const QString& finding : fit.Findings()) {
        qWarning("%s", qPrintable(finding));
    }
    QVERIFY2(fit.Findings().isEmpty(), qPrintable(fit.Findings().join(QLatin1Char('\n'))));
}

}  // namespace pictone

QTEST_MAIN(pictone::TextFitTest)
#include "textfit_test.moc"
