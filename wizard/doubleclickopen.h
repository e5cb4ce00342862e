// A list whose click chooses (its current row means something, such as the silent colour) and
// whose double click opens an item: the double click opens the item and leaves the current row as
// it was before its first click, so that it changes nothing else.
#pragma once

#include <QObject>
#include <functional>

class QListWidget;
class QListWidgetItem;
class QWidget;

namespace pictone {

class DoubleClickOpen : public QObject {
    Q_OBJECT

  public:
    // Watches list (which owns this object); open is called with the item double-clicked.
    DoubleClickOpen(QListWidget* list, std::function<void(QListWidgetItem*)> open);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QListWidget* list_;
    QWidget* viewport_;  // the list's, where the mouse events arrive
    std::function<void(QListWidgetItem*)> open_;
    // The current row before each of the last two presses: the platform sends the second press
    // of a double click before the double click itself, a synthetic one may send none.
    int rowBeforePress_ = -1;
    int rowBeforeEarlierPress_ = -1;
    bool releasedSincePress_ = true;
    int rowToKeep_ = -1;  // the row before the double click's first press
};

}  // namespace pictone
