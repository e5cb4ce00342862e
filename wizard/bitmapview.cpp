#include "wizard/bitmapview.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace pictone {

namespace {

QRgb ToRgb(Colour colour) {
    return qRgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace

BitmapView::BitmapView(QWidget* parent) : QWidget(parent) {}

void BitmapView::SetPicture(const Bitmap& picture) {
    picture_ = picture;
    resize(picture_.Width(), picture_.Height());
    update();
}

void BitmapView::ClearPicture() {
    picture_.Clear();
    resize(0, 0);
    update();
}

void BitmapView::paintEvent(QPaintEvent* event) {
    const QRect area = event->rect().intersected(QRect(0, 0, picture_.Width(), picture_.Height()));
    if (area.isEmpty()) {
        return;
    }
    QImage image(area.size(), QImage::Format_RGB32);
    std::vector<QRgb> table;
    if (picture_.IsIndexed()) {
        for (const Colour colour : picture_.IndexColours()) {
            table.push_back(ToRgb(colour));
        }
    }
    const int top = area.top();
    const int rows = area.height();
    for (int i = 0; i < area.width(); ++i) {
        const int x = area.left() + i;
        if (picture_.IsIndexed()) {
            const std::uint8_t* column = picture_.IndexColumn(x) + top;
            for (int y = 0; y < rows; ++y) {
                reinterpret_cast<QRgb*>(image.scanLine(y))[i] = table[column[y]];
            }
        } else {
            const Colour* column = picture_.ColourColumn(x) + top;
            for (int y = 0; y < rows; ++y) {
                reinterpret_cast<QRgb*>(image.scanLine(y))[i] = ToRgb(column[y]);
            }
        }
    }
    QPainter painter(this);
    painter.drawImage(area.topLeft(), image);
}

void BitmapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

}  // namespace pictone
