// Rows of controls whose widths follow their texts, so that no item is cut off in any language:
// the note page's row of note type, scale and key, and the preview's row of Play, the time and the
// sound bank. The note page's row is fitted once, before the window's anchors are read, so that the
// widths found are the controls' design widths; the play row follows its time as it grows.
#pragma once

#include <QObject>

class QComboBox;
class QLabel;
class QWidget;

namespace pictone {

// The note type and the key as wide as their longest items, the scale between them taking the
// rest of the row up to `right` (its label stays above it).
void FitNoteRow(QComboBox* noteType, QLabel* scaleLabel, QComboBox* scale, QComboBox* key,
                int right);

// The preview's row under the picture: the time beside Play as wide as the longest time under an
// hour, or as its text when that is longer; the sound bank's choice the rest of the row.
class PlayRowFit : public QObject {
  public:
    // time and bank are children of panel; the bank's choice keeps to the panel's right edge. Owned
    // by panel; must be made before the panel's anchors are installed, so that it fits the row
    // after they have placed it.
    PlayRowFit(QWidget* panel, QLabel* time, QWidget* bank);

    // Fits the row to the time shown now.
    void Fit();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* panel_;
    QLabel* time_;
    QWidget* bank_;
};

}  // namespace pictone
