// Keeps controls at fixed distances from the edges of the container they are anchored to, as the
// window description says: a control anchored left and right stretches with its container, one
// anchored right only moves with the right edge, one anchored top and bottom also stretches
// downwards.
//
// The window description gives each anchored control a dynamic property "anchors" (a list of
// "left", "top", "right", "bottom") and each container the property "designSize", the size its
// controls' geometry was laid out for.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace pictone {

enum AnchorEdge : unsigned { kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 4, kAnchorBottom = 8 };

// The geometry of a control laid out at design in a container of designSize, once the container
// has become size.
QRect AnchoredGeometry(QRect design, QSize designSize, QSize size, unsigned anchors);

// Follows the resizes of one container and moves its anchored children.
class AnchorKeeper : public QObject {
  public:
    // Reads the anchors of container's direct children; owned by container.
    explicit AnchorKeeper(QWidget* container);

    // Places the children for the container's current size.
    void Apply();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Anchored {
        QWidget* widget;
        QRect design;
        unsigned anchors;
    };
    QWidget* container_;
    QSize designSize_;
    std::vector<Anchored> children_;
};

// Installs a keeper on every widget under root (root included) that has a "designSize".
void InstallAnchors(QWidget* root);

}  // namespace pictone
