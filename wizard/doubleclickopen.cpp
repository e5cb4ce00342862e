#include "wizard/doubleclickopen.h"

#include <QEvent>
#include <QListWidget>

namespace pictone {

DoubleClickOpen::DoubleClickOpen(QListWidget* list, std::function<void(QListWidgetItem*)> open)
    : QObject(list), list_(list), viewport_(list->viewport()), open_(std::move(open)) {
    viewport_->installEventFilter(this);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The first click of the double click chose the item: back to the row before it.
        if (rowToKeep_ >= 0 && rowToKeep_ < list_->count() && list_->currentRow() != rowToKeep_) {
            list_->setCurrentRow(rowToKeep_);
        }
        rowToKeep_ = -1;
        open_(item);
    });
}

bool DoubleClickOpen::eventFilter(QObject* watched, QEvent* event) {
    // Compared by the pointer kept: while the list is destroyed, its viewport is no list's.
    if (watched == viewport_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                rowBeforeEarlierPress_ = rowBeforePress_;
                rowBeforePress_ = list_->currentRow();
                releasedSincePress_ = false;
                break;
            case QEvent::MouseButtonRelease:
                releasedSincePress_ = true;
                break;
            case QEvent::MouseButtonDblClick:
                // Sent after the second press, or after the first release alone.
                rowToKeep_ = releasedSincePress_ ? rowBeforePress_ : rowBeforeEarlierPress_;
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pictone
