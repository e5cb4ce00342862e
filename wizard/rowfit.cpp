/*
 * Sizes two rows of controls from their font and text widths. The note row is laid out by one
 * function call; the play row is refitted by an event filter each time its panel is resized, and
 * whenever Fit is called.
 */
#include "wizard/rowfit.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace pictone {

namespace {

constexpr int kComboGap = 8;
constexpr int kPlayRowGap = 8;

}  // namespace

// The outer boxes take their size hints and the scale box gets what is left, never below zero.
// With left 10, type 100, key 60 and right 300, the scale runs from 118 to 236.
void FitNoteRow(QComboBox* noteType, QLabel* scaleLabel, QComboBox* scale, QComboBox* key,
                int right) {
    const int left = noteType->x();
    const int typeWidth = noteType->sizeHint().width();
    const int keyWidth = key->sizeHint().width();
    noteType->setGeometry(left, noteType->y(), typeWidth, noteType->height());
    key->setGeometry(right - keyWidth, key->y(), keyWidth, key->height());
    const int scaleLeft = left + typeWidth + kComboGap;
    const int scaleRight = right - keyWidth - kComboGap / 2;
    scale->setGeometry(scaleLeft, scale->y(), std::max(0, scaleRight - scaleLeft), scale->height());
    scaleLabel->move(scaleLeft, scaleLabel->y());
}

PlayRowFit::PlayRowFit(QWidget* panel, QLabel* time, QWidget* bank)
    : QObject(panel), panel_(panel), time_(time), bank_(bank) {
    panel_->installEventFilter(this);
    Fit();
}

void PlayRowFit::Fit() {
    const QFontMetrics metrics = time_->fontMetrics();
    // Measuring a fixed sample keeps the width steady while the digits change; a longer text
    // widens it.
    const int width = std::max(metrics.horizontalAdvance(QStringLiteral("00:00 / 00:00")),
                               metrics.horizontalAdvance(time_->text())) +
                      4;
    if (width != time_->width()) {
        time_->setGeometry(time_->x(), time_->y(), width, time_->height());
    }
    const int left = time_->x() + width + kPlayRowGap;
    const QRect row(left, bank_->y(), std::max(0, panel_->width() - left), bank_->height());
    if (row != bank_->geometry()) {
        bank_->setGeometry(row);
    }
}

bool PlayRowFit::eventFilter(QObject* watched, QEvent* event) {
    // The anchors have just put the row back as it was designed.
    if (watched == panel_ && event->type() == QEvent::Resize) {
        // Fit moves only the panel's children, so it causes no further resize of the panel.
        Fit();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pictone
