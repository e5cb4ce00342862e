/*
 * Tests whether a regular file already stands at a path and, in a modal box, asks whether it may
 * be replaced.
 */
#include "wizard/replacequestion.h"

#include <sys/stat.h>

#include <QApplication>
#include <QMessageBox>

#include "platform/codepage.h"

namespace pictone {

bool WouldReplaceFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(Utf8ToSystem(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool AskToReplaceFile(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("ReplaceFileQuestion"));
    // A '<' or '&' in the text shows as it stands and is not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace pictone
