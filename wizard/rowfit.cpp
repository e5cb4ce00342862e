#include "wizard/rowfit.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace pictone {

namespace {

constexpr int kComboGap = 8;
constexpr int kPlayRowGap = 8;

}  // namespace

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

void FitPlayRow(QLabel* time, QWidget* bank, int right) {
    const int width = time->fontMetrics().horizontalAdvance(QStringLiteral("00:00 / 00:00")) + 4;
    time->setGeometry(time->x(), time->y(), width, time->height());
    const int left = time->x() + width + kPlayRowGap;
    bank->setGeometry(left, bank->y(), std::max(0, right - left), bank->height());
}

}  // namespace pictone
