// The preview picture: shows its own copy of a picture at one screen pixel per picture pixel and
// sizes itself to it. Only the part that is exposed is turned into an image and drawn, so a
// picture a million columns wide costs one byte a pixel (its copy), not a screen image of it.
#pragma once

#include <QWidget>

#include "picture/bitmap.h"

namespace pictone {

class BitmapView : public QWidget {
    Q_OBJECT

  public:
    explicit BitmapView(QWidget* parent = nullptr);

    // Shows a copy of picture and takes its size.
    void SetPicture(const Bitmap& picture);
    // Shows nothing; the size becomes 0 × 0.
    void ClearPicture();
    const Bitmap& Picture() const { return picture_; }

  signals:
    void resized();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    Bitmap picture_;
};

}  // namespace pictone
