#include "wizard/spinner.h"

#include <QLineEdit>
#include <QLocale>
#include <algorithm>

namespace pictone {

int SpinnerValue(const QString& text, int minimum, int maximum, int previous) {
    QString digits = text;
    digits.remove(QLatin1Char(','));
    digits.remove(QLocale().groupSeparator());
    if (digits.isEmpty()) {
        return previous;
    }
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return previous;
        }
        // Past any range a spinner has: the clamp below gives the maximum.
        value = std::min<qint64>(value * 10 + (c.unicode() - '0'), qint64{1} << 40);
    }
    return static_cast<int>(std::clamp<qint64>(value, minimum, maximum));
}

Spinner::Spinner(QWidget* parent) : QSpinBox(parent) {
    setWrapping(false);
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

int Spinner::Position() const {
    return SpinnerValue(lineEdit()->text(), minimum(), maximum(), value());
}

QValidator::State Spinner::validate(QString& /*input*/, int& /*pos*/) const {
    // The edit takes any text, as a plain edit does; reading it decides what it is worth.
    return QValidator::Acceptable;
}

int Spinner::valueFromText(const QString& text) const {
    return SpinnerValue(text, minimum(), maximum(), value());
}

void Spinner::fixup(QString& input) const {
    input = textFromValue(value());
}

}  // namespace pictone
