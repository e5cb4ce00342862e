// The preview picture: shows its own copy of a picture, each picture pixel as a square of
// zoom × zoom screen pixels (nearest neighbour, so pixel art keeps its hard edges), and sizes
// itself to it. Only the part that is exposed is turned into an image and drawn, so a picture a
// million columns wide costs one byte a pixel (its copy), not a screen image of it.
#pragma once

#include <QWidget>
#include <cstdint>

#include "picture/bitmap.h"

namespace pictone {

// The largest whole zoom at which a picture of width × height pixels is at most viewHeight high,
// never below 1 and never wider than a widget can be.
int PreviewZoom(int width, int height, int viewHeight);

class BitmapView : public QWidget {
    Q_OBJECT

  public:
    explicit BitmapView(QWidget* parent = nullptr);

    // Shows a copy of picture and takes its size at the current zoom.
    void SetPicture(const Bitmap& picture);
    // Shows nothing; the size becomes 0 × 0.
    void ClearPicture();
    const Bitmap& Picture() const { return picture_; }

    // Screen pixels per picture pixel, at least 1; the size follows.
    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }

    // Pixels of this colour are drawn see-through (the checkerboard shows): the colour chosen to
    // stay silent. kSeeThrough marks none.
    void SetSilentColour(Colour colour);
    Colour SilentColour() const { return silent_; }

    // The column drawn as the playhead, -1 for none.
    void SetPlayhead(std::int64_t column);
    std::int64_t Playhead() const { return playhead_; }

    // The columns first to last drawn as a shaded band with a line at each end (first -1: none);
    // a band that loops is drawn in the loop's colour.
    void SetSelection(std::int64_t first, std::int64_t last, bool looped);
    std::int64_t SelectionFirst() const { return selectionFirst_; }
    std::int64_t SelectionLast() const { return selectionLast_; }
    bool SelectionLooped() const { return selectionLooped_; }

  signals:
    void resized();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void FitToPicture();
    // The screen area the playhead at column covers (empty for none).
    QRect PlayheadArea(std::int64_t column) const;
    // The screen area the selection covers (empty for none).
    QRect SelectionArea() const;

    Bitmap picture_;
    int zoom_ = 1;
    std::int64_t playhead_ = -1;
    std::int64_t selectionFirst_ = -1;
    std::int64_t selectionLast_ = -1;
    bool selectionLooped_ = false;
    Colour silent_ = kSeeThrough;
};

}  // namespace pictone
