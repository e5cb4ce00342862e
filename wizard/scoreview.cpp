/*
 * Shows a list of text lines in a fixed-width font, wrapped to the width of the viewport, with
 * scrolling, selection and copying. Scrolling and painting count wrapped rows, while the selection
 * is kept as line and offset pairs, so it survives a rewrap. Rewrap builds the table that converts
 * between the two; it is left empty when every line fits, and then row and line numbers are the
 * same. New lines, a resize and a font change go through Rewrap, and mouse and movement keys go
 * through MoveCursor, which also scrolls.
 */
#include "wizard/scoreview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <string>

namespace pictone {

namespace {

constexpr int kMargin = 3;  // left of the text, and kept free at the right

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The system's fixed font, preferring Latin monospace families: the score is ASCII, and the fixed
// fonts chosen for Japanese draw the backslash of "\=" as a yen sign.
QFont ScoreFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QStringList families = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")};
    families.append(font.families());
    font.setFamilies(families);
    return font;
}

}  // namespace

ScoreView::ScoreView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(ScoreFont());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always present, the viewport's width does not depend on the number of rows. A
    // bar that came and went would change the wrapping that decided whether it was needed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

// Only the pointer is kept, so the list must outlive its display here. Its lengths are measured
// now, so a changed list has to be set again. Null empties the view.
void ScoreView::SetLines(const TextList* lines) {
    lines_ = lines;
    longestLine_ = 0;
    if (lines_ != nullptr) {
        const std::size_t count = lines_->Count();
        for (std::size_t i = 0; i < count; ++i) {
            longestLine_ = std::max(longestLine_, lines_->Length(i));
        }
    }
    anchor_ = cursor_ = Position{};
    // The old table describes the old list and must go before Rewrap, which looks up the top line
    // through it.
    firstRows_.clear();
    verticalScrollBar()->setValue(0);
    wrapColumns_ = 0;  // forces a rewrap
    Rewrap();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

int ScoreView::RowHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

qreal ScoreView::CharWidth() const {
    // The font's advance is fractional: rounding it would let a full row run past the edge.
    return std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M')));
}

// Whole characters that fit between the margins: a viewport 646 wide with characters 8 wide gives
// (646 - 6) / 8 = 80. The result is at least 1, so it can be divided by and never equals the 0
// that forces a rewrap.
std::size_t ScoreView::Columns() const {
    const qreal room = viewport()->width() - 2 * kMargin;
    return static_cast<std::size_t>(std::max<qreal>(1, std::floor(room / CharWidth())));
}

// Rounds up: at 80 columns, 80 characters take one row and 81 take two. An empty line still takes
// a row.
std::size_t ScoreView::RowsOfLine(std::size_t length) const {
    return length == 0 ? 1 : (length + wrapColumns_ - 1) / wrapColumns_;
}

void ScoreView::Rewrap() {
    const std::size_t columns = Columns();
    if (columns == wrapColumns_) {
        return;
    }
    // Keep the line at the top of the view in sight.
    const std::size_t topLine = LineOfRow(FirstVisibleRow());
    wrapColumns_ = columns;
    firstRows_.clear();
    if (lines_ != nullptr && longestLine_ > wrapColumns_) {
        const std::size_t count = lines_->Count();
        // One entry per line plus the total at the end. At 80 columns, lines of 100, 0 and 170
        // characters take 2, 1 and 3 rows, giving 0, 2, 3, 6.
        firstRows_.resize(count + 1);
        std::uint32_t row = 0;
        for (std::size_t i = 0; i < count; ++i) {
            firstRows_[i] = row;
            row += static_cast<std::uint32_t>(RowsOfLine(lines_->Length(i)));
        }
        firstRows_[count] = row;
    }
    UpdateScrollBar();
    // The range has to be updated first, because the scroll bar clamps a value to its current
    // range.
    verticalScrollBar()->setValue(static_cast<int>(FirstRowOf(topLine)));
}

std::size_t ScoreView::RowCount() const {
    if (lines_ == nullptr) {
        return 0;
    }
    return firstRows_.empty() ? lines_->Count() : firstRows_.back();
}

std::size_t ScoreView::FirstVisibleRow() const {
    return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

// A line equal to the line count is allowed and gives the total number of rows; RowOf relies on
// this to find the end of the last line.
std::size_t ScoreView::FirstRowOf(std::size_t line) const {
    if (firstRows_.empty()) {
        return line;
    }
    return firstRows_[std::min(line, firstRows_.size() - 1)];
}

std::size_t ScoreView::LineOfRow(std::size_t row) const {
    if (firstRows_.empty()) {
        return row;
    }
    const auto it =
        std::upper_bound(firstRows_.begin(), firstRows_.end() - 1, static_cast<std::uint32_t>(row));
    return static_cast<std::size_t>(it - firstRows_.begin()) - 1;
}

void ScoreView::UpdateScrollBar() {
    // Only whole rows count as visible, so the last row can be scrolled fully into view. With 100
    // rows and a height of 330 at 16 per row, 20 are visible and the maximum is 80.
    const int visible = std::max(1, viewport()->height() / RowHeight());
    const std::size_t rows = RowCount();
    const std::size_t maximum = rows > static_cast<std::size_t>(visible) ? rows - visible : 0;
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<std::size_t>(maximum, INT32_MAX)));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
}

void ScoreView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Rewrap();
    // Rewrap returns early when the column count is unchanged, but a new height still changes the
    // range and page step.
    UpdateScrollBar();
}

void ScoreView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Zero forces the rewrap even if the column count comes out the same, since the row height
        // may differ and the scroll range depends on it.
        wrapColumns_ = 0;
        Rewrap();
    }
}

void ScoreView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    if (lines_ == nullptr || lines_->Empty()) {
        return;
    }
    const int rowHeight = RowHeight();
    const qreal charWidth = CharWidth();
    const int ascent = fontMetrics().ascent();
    const int left = kMargin;
    const std::size_t rows = RowCount();
    const Position from = std::min(anchor_, cursor_);
    const Position to = std::max(anchor_, cursor_);
    const QPalette& colours = palette();

    std::size_t row = FirstVisibleRow();
    // The line is searched for once; after that the loop only steps forward with the rows.
    std::size_t line = LineOfRow(row);
    for (int y = 0; y < viewport()->height() && row < rows; y += rowHeight, ++row) {
        while (line + 1 < lines_->Count() && FirstRowOf(line + 1) <= row) {
            ++line;
        }
        const std::string_view text = (*lines_)[line];
        // The part of the line on this row. At 80 columns, the second row of a 100-character line
        // covers offsets 80 to 100.
        const std::size_t start = std::min(text.size(), (row - FirstRowOf(line)) * wrapColumns_);
        const std::size_t end = std::min(text.size(), start + wrapColumns_);
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(left, y + ascent, Text(text.substr(start, end - start)));

        // The selected part of this row, drawn again over the highlight.
        if (from == to) {
            continue;
        }
        const Position rowStart{line, start};
        const Position rowEnd{line, end};
        // A selection starting exactly at the row's end is let through, because it may still cover
        // the line break.
        if (to <= rowStart || from > rowEnd) {
            continue;
        }
        // Clips the selection to this row. At 10 columns, a selection from 5 to 23 in one line
        // covers 5 to 10, 10 to 20 and 20 to 23 on its three rows.
        const std::size_t selStart = from.line == line ? std::max(from.offset, start) : start;
        std::size_t selEnd = to.line == line ? std::min(to.offset, end) : end;
        // A selection that runs on past the line's end also covers its line break.
        const bool breakSelected = to.line > line && end == text.size();
        if (selStart >= selEnd && !breakSelected) {
            continue;
        }
        selEnd = std::max(selStart, selEnd);
        const qreal x0 = left + static_cast<qreal>(selStart - start) * charWidth;
        // The line break shows as half a character, which makes a selected empty line visible.
        const qreal width =
            static_cast<qreal>(selEnd - selStart) * charWidth + (breakSelected ? charWidth / 2 : 0);
        painter.fillRect(QRectF(x0, y, width, rowHeight), colours.color(QPalette::Highlight));
        painter.setPen(colours.color(QPalette::HighlightedText));
        painter.drawText(QPointF(x0, y + ascent), Text(text.substr(selStart, selEnd - selStart)));
    }
}

// Turns a viewport point into the nearest gap between characters. Points outside the viewport are
// accepted, since a drag can leave it.
ScoreView::Position ScoreView::PositionAt(QPoint point) const {
    if (lines_ == nullptr || lines_->Empty()) {
        return {};
    }
    const std::size_t rows = RowCount();
    const int rowOnScreen = point.y() < 0 ? -1 : point.y() / RowHeight();
    std::size_t row = FirstVisibleRow();
    if (rowOnScreen < 0) {
        // A point above the view gives the row before the first visible one, so each such drag
        // movement scrolls up by one row through MoveCursor.
        row = row == 0 ? 0 : row - 1;
    } else {
        row = std::min(rows - 1, row + static_cast<std::size_t>(rowOnScreen));
    }
    const std::size_t line = LineOfRow(row);
    const std::size_t length = (*lines_)[line].size();
    const std::size_t start = (row - FirstRowOf(line)) * wrapColumns_;
    // Half a character is added to round to the nearer gap: at width 8, x 14 gives column 1 and x
    // 15 gives column 2.
    const qreal x = std::max<qreal>(0, point.x() - kMargin + CharWidth() / 2);
    const std::size_t column =
        std::min(wrapColumns_, static_cast<std::size_t>(std::floor(x / CharWidth())));
    return {line, std::min(length, start + column)};
}

// An offset on a wrap boundary belongs to the row it starts. At the end of a line there is no such
// row, so the result is held to the line's last one: at 80 columns, offset 160 of a 160-character
// line is on its second row.
std::size_t ScoreView::RowOf(const Position& position) const {
    const std::size_t within = wrapColumns_ == 0 ? 0 : position.offset / wrapColumns_;
    const std::size_t last = FirstRowOf(position.line + 1) - 1;
    return std::min(FirstRowOf(position.line) + within, std::max(FirstRowOf(position.line), last));
}

// Scrolls no further than needed. With 20 rows visible from row 10, going to row 35 sets the top
// to 16, which puts row 35 at the bottom.
void ScoreView::EnsureVisible(const Position& position) {
    const std::size_t row = RowOf(position);
    const std::size_t first = FirstVisibleRow();
    const std::size_t visible =
        static_cast<std::size_t>(std::max(1, viewport()->height() / RowHeight()));
    if (row < first) {
        verticalScrollBar()->setValue(static_cast<int>(row));
    } else if (row >= first + visible) {
        verticalScrollBar()->setValue(static_cast<int>(row - visible + 1));
    }
}

// The anchor stays put when extending, so the selection lies between it and the cursor; otherwise
// both meet and the selection is empty.
void ScoreView::MoveCursor(Position to, bool extend) {
    cursor_ = to;
    if (!extend) {
        anchor_ = to;
    }
    EnsureVisible(cursor_);
    viewport()->update();
}

void ScoreView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        MoveCursor(PositionAt(event->position().toPoint()),
                   (event->modifiers() & Qt::ShiftModifier) != 0);
    }
}

void ScoreView::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) != 0) {
        MoveCursor(PositionAt(event->position().toPoint()), true);
    }
}

void ScoreView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    if (lines_ == nullptr || lines_->Empty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    const std::size_t lastLine = lines_->Count() - 1;
    const std::size_t visible =
        static_cast<std::size_t>(std::max(1, viewport()->height() / RowHeight()));
    Position to = cursor_;
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_PageUp: {
            const std::size_t step = event->key() == Qt::Key_Up ? 1 : visible;
            const std::size_t row = RowOf(cursor_);
            // The comparison keeps the unsigned subtraction from wrapping below row 0.
            const std::size_t target = row > step ? row - step : 0;
            const std::size_t line = LineOfRow(target);
            // Keeps the column within the row, cut to the line's length. At 80 columns, Up from
            // offset 85 goes to offset 5 of the same line.
            to = {line, std::min((*lines_)[line].size(),
                                 (target - FirstRowOf(line)) * wrapColumns_ +
                                     cursor_.offset % std::max<std::size_t>(1, wrapColumns_))};
            break;
        }
        case Qt::Key_Down:
        case Qt::Key_PageDown: {
            const std::size_t step = event->key() == Qt::Key_Down ? 1 : visible;
            // The list is not empty here, so there is at least one row and the subtraction cannot
            // wrap.
            const std::size_t target = std::min(RowCount() - 1, RowOf(cursor_) + step);
            const std::size_t line = LineOfRow(target);
            to = {line, std::min((*lines_)[line].size(),
                                 (target - FirstRowOf(line)) * wrapColumns_ +
                                     cursor_.offset % std::max<std::size_t>(1, wrapColumns_))};
            break;
        }
        // Left and Right step over a line break as over one character, and stop at the ends of the
        // text.
        case Qt::Key_Left:
            if (to.offset > 0) {
                --to.offset;
            } else if (to.line > 0) {
                --to.line;
                to.offset = (*lines_)[to.line].size();
            }
            break;
        case Qt::Key_Right:
            if (to.offset < (*lines_)[to.line].size()) {
                ++to.offset;
            } else if (to.line < lastLine) {
                ++to.line;
                to.offset = 0;
            }
            break;
        // Home and End go to the ends of the whole line, not of the wrapped row; with Ctrl, to the
        // ends of the text.
        case Qt::Key_Home:
            to = control ? Position{} : Position{to.line, 0};
            break;
        case Qt::Key_End:
            to = control ? Position{lastLine, (*lines_)[lastLine].size()}
                         : Position{to.line, (*lines_)[to.line].size()};
            break;
        default:
            // Enter, Escape and the rest belong to the window.
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    MoveCursor(to, extend);
}

void ScoreView::SelectAll() {
    if (lines_ == nullptr || lines_->Empty()) {
        return;
    }
    // Set directly rather than through MoveCursor, so the view does not jump to the end.
    anchor_ = Position{};
    const std::size_t last = lines_->Count() - 1;
    cursor_ = Position{last, (*lines_)[last].size()};
    viewport()->update();
}

// Joins the selected parts with line feeds at real line ends only; wrapping adds none. From offset
// 1 of "abc" to offset 1 of a following "de" it gives "bc", a line feed and "d".
QString ScoreView::SelectedText() const {
    if (lines_ == nullptr || anchor_ == cursor_) {
        return QString();
    }
    const Position from = std::min(anchor_, cursor_);
    const Position to = std::max(anchor_, cursor_);
    std::string text;
    for (std::size_t line = from.line; line <= to.line; ++line) {
        const std::string_view whole = (*lines_)[line];
        const std::size_t start = line == from.line ? std::min(from.offset, whole.size()) : 0;
        const std::size_t end = line == to.line ? std::min(to.offset, whole.size()) : whole.size();
        text.append(whole.substr(start, end - start));
        if (line != to.line) {
            text += '\n';
        }
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ScoreView::Copy() const {
    const QString text = SelectedText();
    // Without a selection the clipboard keeps what it held.
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

void ScoreView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, &ScoreView::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(anchor_ != cursor_);
    QAction* all = menu.addAction(tr("Select &All"), this, &ScoreView::SelectAll);
    all->setShortcut(QKeySequence::SelectAll);
    menu.exec(event->globalPos());
}

}  // namespace pictone
