#include "wizard/bitmapview.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace pictone {

namespace {

// A see-through pixel is fully transparent, so the checkerboard beneath shows through.
QRgb ToRgb(Colour colour) {
    if (colour == kSeeThrough) {
        return qRgba(0, 0, 0, 0);
    }
    return qRgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

// Paints area with the light checkerboard of paint programs, which see-through pixels show:
// squares of a fixed size on the screen, whatever the zoom.
void PaintCheckerboard(QPainter& painter, const QRect& area) {
    constexpr int kSquare = 8;
    painter.fillRect(area, QColor(0xFF, 0xFF, 0xFF));
    const QColor dark(0xCC, 0xCC, 0xCC);
    const int left = area.left() - area.left() % kSquare;
    const int top = area.top() - area.top() % kSquare;
    for (int y = top; y <= area.bottom(); y += kSquare) {
        // Dark squares where the square's column and row numbers add up to an odd number.
        const int first = left + ((left / kSquare + y / kSquare + 1) % 2) * kSquare;
        for (int x = first; x <= area.right(); x += 2 * kSquare) {
            painter.fillRect(QRect(x, y, kSquare, kSquare).intersected(area), dark);
        }
    }
}

}  // namespace

int PreviewZoom(int width, int height, int viewHeight) {
    if (width <= 0 || height <= 0) {
        return 1;
    }
    // A widget can be at most QWIDGETSIZE_MAX wide: a wider view could not scroll to its end.
    const int zoom = std::min(viewHeight / height, QWIDGETSIZE_MAX / width);
    return std::max(1, zoom);
}

BitmapView::BitmapView(QWidget* parent) : QWidget(parent) {}

void BitmapView::SetPicture(const Bitmap& picture) {
    picture_ = picture;
    FitToPicture();
}

void BitmapView::ClearPicture() {
    picture_.Clear();
    FitToPicture();
}

void BitmapView::SetZoom(int zoom) {
    zoom = std::max(1, zoom);
    if (zoom != zoom_) {
        zoom_ = zoom;
        FitToPicture();
    }
}

void BitmapView::SetSilentColour(Colour colour) {
    if (colour != silent_) {
        silent_ = colour;
        update();
    }
}

void BitmapView::SetPlayhead(std::int64_t column) {
    if (column == playhead_) {
        return;
    }
    update(PlayheadArea(playhead_));
    playhead_ = column;
    update(PlayheadArea(playhead_));
}

void BitmapView::SetSelection(std::int64_t first, std::int64_t last, bool looped) {
    if (first < 0) {
        first = last = -1;
        looped = false;
    }
    if (first == selectionFirst_ && last == selectionLast_ && looped == selectionLooped_) {
        return;
    }
    update(SelectionArea());
    selectionFirst_ = first;
    selectionLast_ = last;
    selectionLooped_ = looped;
    update(SelectionArea());
}

QRect BitmapView::SelectionArea() const {
    if (selectionFirst_ < 0 || selectionFirst_ >= picture_.Width()) {
        return {};
    }
    const std::int64_t last = std::min<std::int64_t>(selectionLast_, picture_.Width() - 1);
    const int left = static_cast<int>(selectionFirst_) * zoom_;
    const int right = static_cast<int>(last + 1) * zoom_;
    return QRect(left, 0, right - left, height());
}

QRect BitmapView::PlayheadArea(std::int64_t column) const {
    if (column < 0 || column >= picture_.Width()) {
        return {};
    }
    // A line two screen pixels wide down the middle of the column.
    const int middle = static_cast<int>(column) * zoom_ + zoom_ / 2;
    return QRect(middle - 1, 0, 2, height());
}

void BitmapView::FitToPicture() {
    resize(picture_.Width() * zoom_, picture_.Height() * zoom_);
    update();
}

void BitmapView::paintEvent(QPaintEvent* event) {
    const QRect area = event->rect().intersected(rect());
    if (area.isEmpty() || picture_.Width() == 0) {
        return;
    }
    // The exposed screen pixels, each taking the colour of the picture pixel it lies in.
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<QRgb> table;
    if (picture_.IsIndexed()) {
        for (const Colour colour : picture_.IndexColours()) {
            table.push_back(ToRgb(colour == silent_ ? kSeeThrough : colour));
        }
    }
    const int rows = area.height();
    for (int i = 0; i < area.width(); ++i) {
        const int x = (area.left() + i) / zoom_;
        const std::uint8_t* indexes = picture_.IsIndexed() ? picture_.IndexColumn(x) : nullptr;
        const Colour* colours = picture_.IsIndexed() ? nullptr : picture_.ColourColumn(x);
        for (int y = 0; y < rows; ++y) {
            const int row = (area.top() + y) / zoom_;
            reinterpret_cast<QRgb*>(image.scanLine(y))[i] =
                indexes != nullptr ? table[indexes[row]]
                                   : ToRgb(colours[row] == silent_ ? kSeeThrough : colours[row]);
        }
    }
    QPainter painter(this);
    PaintCheckerboard(painter, area);
    painter.drawImage(area.topLeft(), image);
    const QRect band = SelectionArea();
    if (band.intersects(area)) {
        // A light wash over the columns, and a solid line two pixels wide along each end, inside
        // the band: blue for a selection, orange once it loops.
        const QColor edge = selectionLooped_ ? QColor(0xE0, 0x6C, 0x00) : QColor(0x1E, 0x5A, 0xC8);
        QColor wash = edge;
        wash.setAlpha(72);
        painter.fillRect(band.intersected(area), wash);
        const int line = std::min(2, band.width());
        painter.fillRect(QRect(band.left(), 0, line, height()).intersected(area), edge);
        painter.fillRect(QRect(band.right() + 1 - line, 0, line, height()).intersected(area), edge);
    }
    const QRect head = PlayheadArea(playhead_);
    if (head.intersects(area)) {
        // Black and white side by side: seen on any colour.
        painter.fillRect(head.adjusted(0, 0, -1, 0), Qt::black);
        painter.fillRect(head.adjusted(1, 0, 0, 0), Qt::white);
    }
}

void BitmapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

}  // namespace pictone
