// Rows of controls whose widths follow their texts, so that no item is cut off in any language:
// the note page's row of note type, scale and key, and the preview's row of Play, the time and the
// sound bank. Both run before the window's anchors are read, so that the widths found are the
// controls' design widths.
#pragma once

class QComboBox;
class QLabel;
class QWidget;

namespace pictone {

// The note type and the key as wide as their longest items, the scale between them taking the
// rest of the row up to `right` (its label stays above it).
void FitNoteRow(QComboBox* noteType, QLabel* scaleLabel, QComboBox* scale, QComboBox* key,
                int right);

// The time beside Play as wide as the longest time under an hour, the sound bank's choice the rest
// of the row up to `right`.
void FitPlayRow(QLabel* time, QWidget* bank, int right);

}  // namespace pictone
