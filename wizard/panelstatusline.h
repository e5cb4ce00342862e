// Keeps a status line along a panel's bottom whole: wrapped to the panel's width, it takes as
// many lines as its text needs, and the controls kept to the panel's bottom edge move up to make
// room (the picture above them gets what is left).
#pragma once

#include <QObject>
#include <functional>
#include <vector>

class QLabel;
class QWidget;

namespace pictone {

class PanelStatusLine : public QObject {
    Q_OBJECT

  public:
    // line is a child of panel along its bottom; the panel's other children that are kept to its
    // bottom edge (dynamic property "anchors" with "bottom" but not "top") move with it. relaid
    // runs after a change of the room above, for what is laid out into it. Must be made before
    // the panel's anchors are installed, so that it places the controls after them.
    PanelStatusLine(QWidget* panel, QLabel* line, std::function<void()> relaid);

    // Sets the line's text and fits the panel to it.
    void SetText(const QString& text);
    // Fits the panel to the text the line has now.
    void Fit();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* panel_;
    QLabel* line_;
    std::function<void()> relaid_;
    int lineHeight_;                // the line's height when it holds one line or none
    int raised_ = 0;                // how far the bottom controls stand above their place now
    std::vector<QWidget*> movers_;  // the controls kept to the bottom edge
};

}  // namespace pictone
