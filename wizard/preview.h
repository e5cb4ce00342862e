// The picture preview: the picture at a whole zoom that fills the height it is given, scrolled
// sideways by its scroll bar, with the playhead drawn over the column being heard. A click on the
// picture chooses a column, or, where the page picks a colour by its pixels, a pixel (and then
// only that); the keys Left, Right, Home and End (with the panel focused) choose a column.
//
// A selection of columns, drawn as a band over the picture, is made on every page by Shift+click
// (from the playhead, or from where the selection began, to the column clicked), by Shift+drag
// (the columns dragged over) and by Shift with Left, Right, Home and End (from the playhead).
//
// The preview drives three controls of the window description: the panel, the picture inside it
// and the scroll bar along the panel's bottom. The window moves the panel onto whichever page
// shows the picture.
#pragma once

#include <QObject>
#include <algorithm>
#include <cstdint>

#include "picture/bitmap.h"

class QScrollBar;
class QWidget;

namespace pictone {

class BitmapView;

class Preview : public QObject {
    Q_OBJECT

  public:
    // The controls belong to the window and must outlive the preview.
    Preview(QWidget* panel, BitmapView* image, QScrollBar* bar, QObject* parent = nullptr);

    // Shows a copy of picture, zoomed to fit; the playhead keeps its column when it still lies
    // in the picture.
    void SetPicture(const Bitmap& picture);
    void ClearPicture();
    const Bitmap& Picture() const;

    // The height the picture can be shown in, in screen pixels (the panel above its bar).
    int ViewHeight() const;
    // Takes the zoom for the panel's height and keeps the scroll position in range.
    void Fit();

    // The column drawn as the playhead (-1: none). The view scrolls to keep it in sight.
    void SetPlayhead(std::int64_t column);
    std::int64_t Playhead() const { return playhead_; }

    // Whether a click picks a pixel (pixelClicked) instead of choosing a column (columnChosen).
    void SetClickPicksPixel(bool picks) { clickPicksPixel_ = picks; }
    bool ClickPicksPixel() const { return clickPicksPixel_; }

    // The selection: columns SelectionFirst() to SelectionLast(), when there is one.
    bool HasSelection() const { return anchor_ >= 0; }
    std::int64_t SelectionFirst() const { return std::min(anchor_, head_); }
    std::int64_t SelectionLast() const { return std::max(anchor_, head_); }
    // Selects the columns from `anchor` to `head` (either way round), clamped to the picture.
    void SetSelection(std::int64_t anchor, std::int64_t head);
    void ClearSelection();
    // Whether the selection is drawn as the loop that plays.
    void SetSelectionLooped(bool looped);

    // The picture column under x of the panel (clamped to the picture), and the panel x where
    // column starts.
    std::int64_t ColumnAt(int panelX) const;
    int PanelX(std::int64_t column) const;

  signals:
    // A click on the picture or a key chose this column.
    void columnChosen(qint64 column);
    // A click picked this pixel of the picture.
    void pixelClicked(int x, int y);
    // The selection was made, changed (also clamped to a narrower picture) or cleared.
    void selectionChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void UpdateScrollBar();
    void ScrollTo(int position);
    // Scrolls so that column is in sight, keeping an eighth of the panel before it.
    void Reveal(std::int64_t column);
    // Shift with a key: moves the selection's moving end; false for another key.
    bool SelectByKey(int key);
    // The selection as it stands drawn on the picture.
    void ShowSelection();

    QWidget* panel_;
    BitmapView* image_;
    QScrollBar* bar_;
    std::int64_t playhead_ = -1;
    bool clickPicksPixel_ = false;
    // The selection: the column it began at and its moving end (-1: none).
    std::int64_t anchor_ = -1;
    std::int64_t head_ = -1;
    bool looped_ = false;
    // A Shift+press is held: moving over another column selects from the pressed one.
    bool dragging_ = false;
    bool dragMoved_ = false;
    std::int64_t pressed_ = -1;
};

}  // namespace pictone
