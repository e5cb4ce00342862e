/*
 * Shows each message in a modal box and returns once the user has closed it.
 */
#include "app/dialogoutput.h"

#include <QApplication>
#include <QMessageBox>

namespace pictone {

void DialogOutput::Show(MessageKind kind, const std::string& text) {
    // Must come first: Qt needs the application object before any widget is built.
    if (ensureApplication_) {
        ensureApplication_();
    }
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == MessageKind::Error) {
        icon = QMessageBox::Critical;
    } else if (kind == MessageKind::Warning) {
        icon = QMessageBox::Warning;
    }
    // Texts carry CR LF line breaks; a label breaks lines at LF.
    QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(icon, QApplication::applicationName(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Plain text keeps a message holding something like <b> from being rendered as markup.
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

}  // namespace pictone
