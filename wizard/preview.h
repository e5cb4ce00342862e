// The picture preview: the picture at a whole zoom that fills the height it is given, scrolled
// sideways by its scroll bar, with the playhead drawn over the column being heard. A click on the
// picture chooses a column, or, where the page picks a colour by its pixels, a pixel (and then
// only that); the keys Left, Right, Home and End (with the panel focused) choose a column.
//
// The preview drives three controls of the window description: the panel, the picture inside it
// and the scroll bar along the panel's bottom. The window moves the panel onto whichever page
// shows the picture.
#pragma once

#include <QObject>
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

    // The picture column under x of the panel (clamped to the picture), and the panel x where
    // column starts.
    std::int64_t ColumnAt(int panelX) const;
    int PanelX(std::int64_t column) const;

  signals:
    // A click on the picture or a key chose this column.
    void columnChosen(qint64 column);
    // A click picked this pixel of the picture.
    void pixelClicked(int x, int y);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void UpdateScrollBar();
    void ScrollTo(int position);
    // Scrolls so that column is in sight, keeping an eighth of the panel before it.
    void Reveal(std::int64_t column);

    QWidget* panel_;
    BitmapView* image_;
    QScrollBar* bar_;
    std::int64_t playhead_ = -1;
    bool clickPicksPixel_ = false;
};

}  // namespace pictone
