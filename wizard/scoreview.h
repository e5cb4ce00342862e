// The read-only view of the generated score. It draws only the lines in sight, straight from the
// score's line list, so a score of hundreds of megabytes shows at once and costs no second copy:
// a few bytes a line for the wrapping. Lines longer than the view is wide wrap at a character
// boundary (the font is fixed-pitch). The user can scroll to any line, select text with the mouse
// or the keyboard and copy it.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/textlist.h"

namespace pictone {

class ScoreView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit ScoreView(QWidget* parent = nullptr);

    // Shows lines, which must stay alive and unchanged until the next call; nullptr shows
    // nothing. The selection is cleared and the view returns to the first line.
    void SetLines(const TextList* lines);
    const TextList* Lines() const { return lines_; }
    std::size_t LineCount() const { return lines_ == nullptr ? 0 : lines_->Count(); }

    // Rows on screen after wrapping, and the row at the top of the view.
    std::size_t RowCount() const;
    std::size_t FirstVisibleRow() const;

    void SelectAll();
    // The selected text, lines joined by '\n'.
    QString SelectedText() const;
    void Copy() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // A place in the text: a line and a byte offset within it (0..length).
    struct Position {
        std::size_t line = 0;
        std::size_t offset = 0;
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    std::size_t Columns() const;
    int RowHeight() const;
    qreal CharWidth() const;
    // Recomputes where each line starts in rows, after a change of lines or width.
    void Rewrap();
    void UpdateScrollBar();
    std::size_t RowsOfLine(std::size_t length) const;
    std::size_t FirstRowOf(std::size_t line) const;
    std::size_t LineOfRow(std::size_t row) const;
    Position PositionAt(QPoint point) const;
    std::size_t RowOf(const Position& position) const;
    void MoveCursor(Position to, bool extend);
    void EnsureVisible(const Position& position);

    const TextList* lines_ = nullptr;
    std::size_t longestLine_ = 0;
    std::size_t wrapColumns_ = 0;
    // firstRows_[i]: first row of line i, with one more entry for the end. Empty while no line
    // wraps: line i is then row i.
    std::vector<std::uint32_t> firstRows_;
    Position anchor_;
    Position cursor_;
};

}  // namespace pictone
