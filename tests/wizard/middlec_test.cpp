// The offset page's Middle C button on Qt's offscreen platform: one click sets the offset that puts
// the rows around middle C, the note line names it while the notes lie above C8, and the last
// page's command line makes the same file.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "bmp_writer.h"
#include "platform/textformat.h"
#include "temp_dir.h"
#include "wizard/spinner.h"
#include "wizard_harness.h"

namespace pictone {
namespace {

using test::FakePlayer;
using test::Harness;
using test::Q;
using test::TempDir;

// A 3 × 9 picture on white with red on the rows given (0 = the top).
std::string RedRows(const std::vector<int>& rows) {
    std::vector<Colour> pixels(3 * 9, test::kWhite);
    for (const int y : rows) {
        pixels[static_cast<std::size_t>(y) * 3 + 1] = test::kRed;
    }
    return test::MakeBmp24(3, 9, pixels);
}

}  // namespace

class MiddleCTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void oneClickPutsTheHeartAroundMiddleC_andTheCommandLineSaysSo();
    void theScaleAndAReloadedPictureDecide();

  private:
    TempDir dir_;
    TempDir config_;
};

void MiddleCTest::initTestCase() {
    // Nothing the wizard remembered of a picture (such as a scale) reaches these tests.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(config_.path()));
}

void MiddleCTest::oneClickPutsTheHeartAroundMiddleC_andTheCommandLineSaysSo() {
    FakePlayer player;  // outlives the window that plays on it
    Harness h;
    h.player = &player;
    const std::string output = dir_.File("heart.mid");
    QVERIFY(
        h.CommandLine({"-W", "-T", "-o", output, std::string(PICTONE_EXAMPLES) + "/heart.bmp"}));
    h.Open();
    h.WalkTo("OffsetPage");
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    QPushButton* button = h.Button("MiddleCButton");
    QCOMPARE(button->text(), QStringLiteral("&Middle C"));
    QVERIFY(button->isVisible() && !button->toolTip().isEmpty());
    // Beside the offset, and reached from it by Tab before the picture.
    auto* offset = h.Find<Spinner>("OffsetUpDown");
    QVERIFY(button->geometry().left() > offset->geometry().right());
    QCOMPARE(button->nextInFocusChain(), h.Find<QWidget>("PreviewPanel"));
    // It keeps to the right edge as the window grows, and the offset takes the room.
    const int right = button->parentWidget()->width() - button->geometry().right();
    const int gap = button->geometry().left() - offset->geometry().right();
    h.window->resize(560, 400);
    QTRY_COMPARE(h.window->size(), QSize(560, 400));
    QCOMPARE(button->parentWidget()->width() - button->geometry().right(), right);
    QCOMPARE(button->geometry().left() - offset->geometry().right(), gap);
    QCOMPARE(button->width(), 120);

    // At offset 0 the heart sits at G9 to F8: the note line names the button.
    auto* info = h.Find<QLabel>("OffsetInfoLabel");
    const QString hint = Q(FormatText(h.texts[Res::resoffsetmiddlec], {"35"}));
    QVERIFY2(info->text().endsWith(QStringLiteral("\n") + hint), qPrintable(info->text()));
    // The click sets the offset: F3 to G4, about middle C, and nothing more to suggest.
    button->click();
    QCOMPARE(offset->value(), 35);
    QCOMPARE(info->text(),
             Q(FormatText(h.texts[Res::resoffsetrows], {"G4", "392 Hz", "F3", "175 Hz"})));
    // Another offset brings the hint back only while notes lie above C8.
    offset->setValue(20);
    QVERIFY(!info->text().contains(hint));
    offset->setValue(1);
    QVERIFY(info->text().endsWith(hint));
    button->click();
    QCOMPARE(offset->value(), 35);

    // Next writes it, and the last page's command line gives it as the offset.
    h.Next();
    QCOMPARE(h.state.TopOffset, 35);
    h.WalkTo("MusPathPage");
    QCOMPARE(h.Page(), QStringLiteral("MusPathPage"));
    const QString command = h.Find<QLineEdit>("CommandLineEdit")->text();
    QVERIFY2(command.contains(QStringLiteral(" -O 35 ")), qPrintable(command));
    QVERIFY(h.Messages().empty());
}

void MiddleCTest::theScaleAndAReloadedPictureDecide() {
    FakePlayer player;
    Harness h;
    h.player = &player;
    // Red on the top and the bottom row: in A minor, whose tonic A3 takes step 35, the rows run
    // from F3 to G4 at 33.
    const std::string pic = dir_.Write("reload.bmp", RedRows({0, 8}));
    QVERIFY(h.CommandLine({"-W", "-T", "-k", "A-minor", pic}));
    h.Open();
    h.WalkTo("OffsetPage");
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    QPushButton* button = h.Button("MiddleCButton");
    auto* offset = h.Find<Spinner>("OffsetUpDown");
    button->click();
    QCOMPARE(offset->value(), 33);

    // Saved with red on the bottom row alone: that row becomes C4, step 37, at 29.
    QSignalSpy reloaded(h.window.get(), &TPtnWizard::pictureReloaded);
    const std::string saving = dir_.Write("saving.tmp", RedRows({8}));
    QVERIFY(std::rename(saving.c_str(), pic.c_str()) == 0);
    QTRY_COMPARE(reloaded.count(), 1);
    QCOMPARE(h.Page(), QStringLiteral("OffsetPage"));
    button->click();
    QCOMPARE(offset->value(), 29);
    QVERIFY(h.Messages().empty());
}

}  // namespace pictone

QTEST_MAIN(pictone::MiddleCTest)
#include "middlec_test.moc"
