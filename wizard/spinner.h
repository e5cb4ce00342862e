// An edit with up and down arrows whose value is read from its text the way the wizard reads a
// spinner: a text of decimal digits only (thousands separators ignored) gives that number clamped
// to the range; any other text leaves the previous value.
#pragma once

#include <QSpinBox>
#include <QString>

namespace pictone {

// The value a spinner takes from text, given its range and its previous value.
int SpinnerValue(const QString& text, int minimum, int maximum, int previous);

class Spinner : public QSpinBox {
    Q_OBJECT

  public:
    explicit Spinner(QWidget* parent = nullptr);

    // The value as read from the text now in the edit.
    int Position() const;

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;
};

}  // namespace pictone
