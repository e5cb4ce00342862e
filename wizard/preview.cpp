/*
 * Keeps a zoomed picture, its scroll bar, a playhead and a selection of columns in step. Events of
 * the panel and the image come in through one event filter: a resize takes a new zoom, plain
 * clicks and keys are reported by signal, and Shift gestures change the selection here. The
 * playhead therefore moves only when the owner calls SetPlayhead or a narrower picture pulls it
 * in. The scroll bar's value is the one scroll position, and the image is placed at its negative.
 */
#include "wizard/preview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

#include "wizard/bitmapview.h"

namespace pictone {

Preview::Preview(QWidget* panel, BitmapView* image, QScrollBar* bar, QObject* parent)
    : QObject(parent), panel_(panel), image_(image), bar_(bar) {
    // The filter sees key presses only while the panel has the focus, so the panel must accept it.
    panel_->setFocusPolicy(Qt::StrongFocus);
    panel_->installEventFilter(this);
    image_->installEventFilter(this);
    connect(image_, &BitmapView::resized, this, &Preview::UpdateScrollBar);
    connect(bar_, &QScrollBar::valueChanged, this, &Preview::ScrollTo);
}

void Preview::SetPicture(const Bitmap& picture) {
    image_->SetZoom(PreviewZoom(picture.Width(), picture.Height(), ViewHeight()));
    image_->SetPicture(picture);
    // A playhead at column 99 moves to 39 in a picture 40 columns wide; an empty picture leaves
    // none.
    if (playhead_ >= picture.Width()) {
        playhead_ = picture.Width() > 0 ? picture.Width() - 1 : -1;
    }
    image_->SetPlayhead(playhead_);
    // A narrower picture keeps what is left of the selection, or its last column.
    if (HasSelection()) {
        // Clamping to an empty picture would leave column 0 selected, so the selection is cleared
        // instead.
        if (picture.Width() <= 0) {
            ClearSelection();
        } else {
            SetSelection(anchor_, head_);
        }
    }
    // SetSelection returns early when both ends still fit, so the band is handed to the image here
    // in any case.
    ShowSelection();
    UpdateScrollBar();
}

// Each end is clamped by itself and their order is kept, so that the head stays the moving end: 50
// and 10 in a picture 30 columns wide become 29 and 10. Nothing is signalled when neither end
// changes, as in a drag within one column.
void Preview::SetSelection(std::int64_t anchor, std::int64_t head) {
    const std::int64_t last = std::max<std::int64_t>(image_->Picture().Width() - 1, 0);
    anchor = std::clamp<std::int64_t>(anchor, 0, last);
    head = std::clamp<std::int64_t>(head, 0, last);
    if (anchor == anchor_ && head == head_) {
        return;
    }
    anchor_ = anchor;
    head_ = head;
    ShowSelection();
    emit selectionChanged();
}

void Preview::ClearSelection() {
    // Ends a drag even when nothing is selected, or the next mouse move could select again.
    dragging_ = false;
    if (!HasSelection()) {
        return;
    }
    anchor_ = -1;
    head_ = -1;
    ShowSelection();
    emit selectionChanged();
}

void Preview::SetSelectionLooped(bool looped) {
    looped_ = looped;
    ShowSelection();
}

void Preview::ShowSelection() {
    if (HasSelection()) {
        image_->SetSelection(SelectionFirst(), SelectionLast(), looped_);
    } else {
        image_->SetSelection(-1, -1, false);
    }
}

// The playhead and the selection are kept, so that SetPicture can fit them to the next picture.
void Preview::ClearPicture() {
    image_->ClearPicture();
    UpdateScrollBar();
}

const Bitmap& Preview::Picture() const {
    return image_->Picture();
}

int Preview::ViewHeight() const {
    // The picture is shown above the scroll bar.
    return bar_->y();
}

void Preview::Fit() {
    const Bitmap& picture = image_->Picture();
    // Changes the image's size when the zoom changes, and with it the scroll bar.
    image_->SetZoom(PreviewZoom(picture.Width(), picture.Height(), ViewHeight()));
    // A panel that changed only its width may keep its zoom, so the bar is not left to the image's
    // resize alone.
    UpdateScrollBar();
}

void Preview::UpdateScrollBar() {
    // An image 1000 pixels wide in a panel of 300 can scroll by 700; one that fits gives 0.
    const int maximum = std::max(0, image_->width() - panel_->width());
    // Lowering the maximum moves a position beyond it to it.
    bar_->setMaximum(maximum);
    bar_->setPageStep(std::max(1, panel_->width()));
    // The bar signals only a changed value, so the image is placed here too.
    image_->move(-bar_->value(), 0);
}

void Preview::ScrollTo(int position) {
    image_->move(-position, 0);
}

void Preview::SetPlayhead(std::int64_t column) {
    playhead_ = column;
    image_->SetPlayhead(column);
    if (column >= 0) {
        Reveal(column);
    }
}

void Preview::Reveal(std::int64_t column) {
    const int zoom = image_->Zoom();
    const std::int64_t left = column * zoom;
    const std::int64_t shownFrom = bar_->value();
    const std::int64_t shownTo = shownFrom + panel_->width();
    if (left >= shownFrom && left + zoom <= shownTo) {
        return;
    }
    // At zoom 4, in a panel 800 wide scrolled to 0, column 200 covers 800 to 804 and is cut off:
    // the bar goes to 800 - 100 = 700, or to its maximum if that is less. The bar's signal then
    // moves the image.
    const std::int64_t position = left - panel_->width() / 8;
    bar_->setValue(static_cast<int>(std::clamp<std::int64_t>(position, 0, bar_->maximum())));
}

std::int64_t Preview::ColumnAt(int panelX) const {
    const int width = image_->Picture().Width();
    // An empty picture has no last column, and std::clamp needs an upper bound that is not below
    // the lower one.
    if (width == 0) {
        return 0;
    }
    const std::int64_t x = static_cast<std::int64_t>(panelX) + bar_->value();
    return std::clamp<std::int64_t>(x / image_->Zoom(), 0, width - 1);
}

// The result is negative for a column scrolled out to the left. At zoom 4 and scroll 700, column
// 200 starts at 100.
int Preview::PanelX(std::int64_t column) const {
    return static_cast<int>(column * image_->Zoom() - bar_->value());
}

// From a playhead at 10, Shift+Right selects 10 to 11, then 10 to 12, and Shift+Left takes 12 off
// again. At the picture's edge the key still counts as handled, so that it does not also choose a
// column.
bool Preview::SelectByKey(int key) {
    if (image_->Picture().Width() == 0) {
        return false;
    }
    const std::int64_t last = image_->Picture().Width() - 1;
    const std::int64_t at = std::max<std::int64_t>(playhead_, 0);
    // A selection begins at the playhead.
    const std::int64_t anchor = HasSelection() ? anchor_ : at;
    const std::int64_t head = HasSelection() ? head_ : at;
    switch (key) {
        case Qt::Key_Left:
            SetSelection(anchor, std::max<std::int64_t>(head - 1, 0));
            return true;
        case Qt::Key_Right:
            SetSelection(anchor, std::min<std::int64_t>(head + 1, last));
            return true;
        case Qt::Key_Home:
            SetSelection(anchor, 0);
            return true;
        case Qt::Key_End:
            SetSelection(anchor, last);
            return true;
        default:
            return false;
    }
}

bool Preview::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == panel_ && type == QEvent::Resize) {
        Fit();
    } else if (watched == image_ && type == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && image_->Picture().Width() > 0) {
            panel_->setFocus(Qt::MouseFocusReason);
            const QPoint at = mouse->position().toPoint();
            const int zoom = image_->Zoom();
            // The position is relative to the image, which moves as it scrolls, so the bar's value
            // is not added as in ColumnAt.
            const int x = std::clamp(at.x() / zoom, 0, image_->Picture().Width() - 1);
            const int y = std::clamp(at.y() / zoom, 0, image_->Picture().Height() - 1);
            if ((mouse->modifiers() & Qt::ShiftModifier) != 0) {
                // Shift selects on every page, and does nothing else: from the selection's
                // start, or the playhead, to the column clicked.
                const std::int64_t from = HasSelection() ? anchor_ : playhead_ >= 0 ? playhead_ : x;
                dragging_ = true;
                dragMoved_ = false;
                // Kept apart from the selection's anchor: with an anchor of 5, a press on 20
                // selects 5 to 20, but dragging on to 23 makes it 20 to 23.
                pressed_ = x;
                SetSelection(from, x);
            } else if (clickPicksPixel_) {
                // One click, one meaning: a pixel picked leaves the playhead where it is.
                emit pixelClicked(x, y);
            } else {
                emit columnChosen(x);
            }
            return true;
        }
    } else if (watched == image_ && type == QEvent::MouseMove && dragging_) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int width = image_->Picture().Width();
        // The button is read again on every move, so a drag whose release was not seen here ends
        // too.
        if ((mouse->buttons() & Qt::LeftButton) == 0 || width == 0) {
            dragging_ = false;
        } else {
            const int x =
                std::clamp(mouse->position().toPoint().x() / image_->Zoom(), 0, width - 1);
            // A drag selects the columns it passes over, from the one pressed.
            if (x != pressed_ || dragMoved_) {
                // Once the drag has moved, coming back to the pressed column selects that column
                // alone, not what the press selected.
                dragMoved_ = true;
                SetSelection(pressed_, x);
            }
        }
        return true;
    } else if (watched == image_ && type == QEvent::MouseButtonRelease) {
        dragging_ = false;
    } else if (watched == panel_ && type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ShiftModifier) != 0 && SelectByKey(key->key())) {
            return true;
        }
        const int width = image_->Picture().Width();
        // Without a playhead the keys count from column 0, so Right chooses column 1.
        const std::int64_t at = std::max<std::int64_t>(playhead_, 0);
        switch (key->key()) {
            case Qt::Key_Left:
                emit columnChosen(std::max<std::int64_t>(at - 1, 0));
                return true;
            case Qt::Key_Right:
                emit columnChosen(std::min<std::int64_t>(at + 1, std::max(width - 1, 0)));
                return true;
            case Qt::Key_Home:
                emit columnChosen(0);
                return true;
            case Qt::Key_End:
                emit columnChosen(std::max(width - 1, 0));
                return true;
            default:
                break;
        }
    }
    // Resizes, releases and keys not used here go on to the widget itself.
    return QObject::eventFilter(watched, event);
}

}  // namespace pictone
