// Messages shown as modal message boxes, driven on Qt's offscreen platform.
#include "app/dialogoutput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace pictone {
namespace {

// What the timer callback read from the box. The defaults stay when no box came up, and the checks
// on text and icon then fail.
struct Seen {
    bool modal = false;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// Shows one message and answers what the message box looked like when it came up; OK closes it.
Seen ShowAndInspect(MessageKind kind, const std::string& text) {
    Seen seen;
    int created = 0;
    // Counts only calls made while no QApplication exists. main has already made one, so the count
    // must still be 0 after Show.
    DialogOutput output([&created] {
        if (QApplication::instance() == nullptr) {
            ++created;
        }
    });
    // Queued before Show, because a modal box runs its own event loop and holds up the caller
    // until it is closed: the timer fires inside that loop, reads the box and clicks OK, which
    // lets Show return.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen.modal = box->isModal();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    output.Show(kind, text);
    EXPECT_EQ(created, 0);
    return seen;
}

TEST(DialogOutput, showsOneModalBoxWithOkAndTheKindsIcon) {
    const Seen info = ShowAndInspect(MessageKind::Information, "pictone Version 1.0.0\r\nline 2");
    EXPECT_TRUE(info.modal);
    // The "\r\n" of the message reaches the box as a single "\n".
    EXPECT_EQ(info.text, QStringLiteral("pictone Version 1.0.0\nline 2"));
    EXPECT_EQ(info.icon, QMessageBox::Information);
    EXPECT_EQ(info.buttons, 1);

    const Seen error = ShowAndInspect(MessageKind::Error, "Error: File not found.");
    EXPECT_EQ(error.text, QStringLiteral("Error: File not found."));
    EXPECT_EQ(error.icon, QMessageBox::Critical);

    // The three escaped bytes are one UTF-8 character, so this fails if the text is decoded byte
    // by byte.
    const Seen warning = ShowAndInspect(MessageKind::Warning, "Warning: \xE3\x81\x82");
    EXPECT_EQ(warning.text, QString::fromUtf8("Warning: \xE3\x81\x82"));
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
}

}  // namespace
}  // namespace pictone

int main(int argc, char** argv) {
    // Must come before the QApplication, which chooses its platform plugin when it is constructed;
    // no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
