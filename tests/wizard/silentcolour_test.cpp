// The colour page of a picture of 17 colours on Qt's offscreen platform: a line under the list
// names the colour that stays silent, with its pixels, and follows the choice; a picture of fewer
// colours has no such line.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "bmp_writer.h"
#include "temp_dir.h"
#include "wizard_harness.h"

namespace pictone {
namespace {

using test::Harness;

// `count` colours, one a column, over two rows; below, the first colour once more under the first
// three columns. Colour i is i × 0F0F0F, so colour 0 is black.
std::string WriteColours(const test::TempDir& dir, const std::string& name, int count) {
    std::vector<Colour> pixels;
    for (int i = 0; i < count; ++i) {
        pixels.push_back(static_cast<Colour>(i * 0x0F0F0F));
    }
    for (int i = 0; i < count; ++i) {
        pixels.push_back(static_cast<Colour>(i < 3 ? 0 : i * 0x0F0F0F));
    }
    return dir.Write(name, test::MakeBmp24(count, 2, pixels));
}

}  // namespace

class SilentColourTest : public QObject {
    Q_OBJECT

  private slots:
    void seventeenColours_theColourPageNamesTheSilentColourAndFollowsTheChoice();
    void fewerColours_noLine();
    void reloadedWithSeventeenColours_onTheTransparencyPage_keepsOneSilentAndSaysWhich();

  private:
    test::TempDir dir_;
};

void SilentColourTest::seventeenColours_theColourPageNamesTheSilentColourAndFollowsTheChoice() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", WriteColours(dir_, "17.bmp", 17)}));
    h.Open();
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("TransparentColorPage"));
    auto* note = h.Find<QLabel>("SilentColorNoteLabel");
    auto* list = h.Find<QListWidget>("TransparentColorListBox");
    auto* panel = h.Find<QWidget>("PreviewPanel");
    QVERIFY(note->isVisible());
    // Black, the first colour met, has 4 of the 34 pixels.
    QCOMPARE(note->text(), QStringLiteral("17 colors, 16 tracks: R:00 G:00 B:00 stays silent (4 of "
                                          "34 pixels). Choose another above or in the picture."));
    // Between the list and the picture, tall enough for its lines.
    QVERIFY(note->geometry().top() > list->geometry().bottom());
    QVERIFY(panel->geometry().top() > note->geometry().bottom());
    QVERIFY(note->height() >= note->heightForWidth(note->width()));
    QVERIFY(panel->height() > 0);
    // Another colour chosen: the line names it, and Next makes it the silent one.
    list->setCurrentRow(5);
    QCOMPARE(note->text(), QStringLiteral("17 colors, 16 tracks: R:4B G:4B B:4B stays silent (2 of "
                                          "34 pixels). Choose another above or in the picture."));
    h.Next();
    QCOMPARE(h.state.TransparentIndex, 5);
}

void SilentColourTest::fewerColours_noLine() {
    Harness h;
    QVERIFY(h.CommandLine({"-W", "-T", WriteColours(dir_, "16.bmp", 16)}));
    h.Open();
    h.WalkTo("TransparentColorPage");
    QCOMPARE(h.Page(), QStringLiteral("TransparentColorPage"));
    auto* note = h.Find<QLabel>("SilentColorNoteLabel");
    QVERIFY(!note->isVisible());
    QCOMPARE(h.Find<QListWidget>("TransparentColorListBox")->geometry().bottom() + 9,
             h.Find<QWidget>("PreviewPanel")->geometry().top());
}

// A picture saved again with a 17th colour while the page on using a silent colour shows: the
// page follows it, so that Next cannot switch the silent colour off and lose a colour.
void SilentColourTest::
    reloadedWithSeventeenColours_onTheTransparencyPage_keepsOneSilentAndSaysWhich() {
    Harness h;
    const std::string pic = WriteColours(dir_, "grows.bmp", 16);
    QVERIFY(h.CommandLine({"-W", pic}));
    h.Open();
    QSignalSpy reloaded(h.window.get(), &TPtnWizard::pictureReloaded);
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("UseTransparentColorPage"));
    auto* box = h.Find<QCheckBox>("UseTransparentColorCheckBox");
    QVERIFY(!box->isChecked());
    QVERIFY(box->isEnabled());

    // Saved by rename with 15 colours: the tick not yet written back stays as it was.
    box->setChecked(true);
    std::filesystem::rename(WriteColours(dir_, "saved.bmp", 15), pic);
    QVERIFY(reloaded.wait(5000));
    QCOMPARE(h.state.PaletteCount, 15);
    QVERIFY(box->isChecked());
    QVERIFY(box->isEnabled());
    box->setChecked(false);

    // Saved by rename with 17 colours.
    std::filesystem::rename(WriteColours(dir_, "saved.bmp", 17), pic);
    QVERIFY(reloaded.wait(5000));
    QCOMPARE(h.state.PaletteCount, 17);
    QVERIFY(box->isChecked());
    QVERIFY(!box->isEnabled());
    h.Next();
    QCOMPARE(h.Page(), QStringLiteral("TransparentColorPage"));
    QVERIFY(h.state.UseTransparentColour);
    QVERIFY(h.Find<QLabel>("SilentColorNoteLabel")->isVisible());
}

}  // namespace pictone

QTEST_MAIN(pictone::SilentColourTest)
#include "silentcolour_test.moc"
