/*
 * Turns the "designSize" and "anchors" properties into layout that follows resizing.
 * InstallAnchors creates a keeper for the root and each descendant that has a design size. The
 * constructor records the anchored children's geometry once, and Apply computes placements from
 * those records, so repeated resizes don't accumulate error. InstallAnchors must therefore run
 * while the children still have their design geometry.
 */
#include "wizard/anchors.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace pictone {

namespace {

// Unknown words are skipped, so the result can be 0. Such a child is still kept and holds its
// designed place and size.
unsigned ParseAnchors(const QVariant& value) {
    unsigned anchors = 0;
    for (const QString& word : value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString edge = word.trimmed();
        if (edge == QStringLiteral("left")) {
            anchors |= kAnchorLeft;
        } else if (edge == QStringLiteral("top")) {
            anchors |= kAnchorTop;
        } else if (edge == QStringLiteral("right")) {
            anchors |= kAnchorRight;
        } else if (edge == QStringLiteral("bottom")) {
            anchors |= kAnchorBottom;
        }
    }
    return anchors;
}

// One axis: start and length of a control at design within a container of designLength, once
// the container has become length.
std::pair<int, int> Place(int start, int extent, int designLength, int length, bool nearEdge,
                          bool farEdge) {
    const int farMargin = designLength - (start + extent);
    if (nearEdge && farEdge) {
        // With start 10 and extent 80 in a design length of 100, the far margin is 10, so a length
        // of 150 gives extent 130. A length of 15 would give -5, which becomes 0.
        return {start, std::max(0, length - start - farMargin)};
    }
    if (farEdge) {
        // The same control anchored only at the far edge starts at 150 - 10 - 80 = 60.
        return {length - farMargin - extent, extent};
    }
    return {start, extent};
}

}  // namespace

QRect AnchoredGeometry(QRect design, QSize designSize, QSize size, unsigned anchors) {
    // A control anchored to neither edge of an axis keeps its place, as one anchored to the near
    // edge does.
    const auto [x, width] = Place(design.x(), design.width(), designSize.width(), size.width(),
                                  (anchors & kAnchorLeft) != 0 || (anchors & kAnchorRight) == 0,
                                  (anchors & kAnchorRight) != 0);
    const auto [y, height] = Place(design.y(), design.height(), designSize.height(), size.height(),
                                   (anchors & kAnchorTop) != 0 || (anchors & kAnchorBottom) == 0,
                                   (anchors & kAnchorBottom) != 0);
    return QRect(x, y, width, height);
}

AnchorKeeper::AnchorKeeper(QWidget* container)
    : QObject(container),
      container_(container),
      designSize_(container->property("designSize").toSize()) {
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // A child window is positioned on the screen, not inside the container, so its geometry
        // can't be scaled here.
        if (widget == nullptr || widget->isWindow()) {
            continue;
        }
        const QVariant anchors = widget->property("anchors");
        if (!anchors.isValid()) {
            continue;
        }
        children_.push_back({widget, widget->geometry(), ParseAnchors(anchors)});
    }
    container->installEventFilter(this);
}

void AnchorKeeper::Apply() {
    for (const Anchored& child : children_) {
        child.widget->setGeometry(
            AnchoredGeometry(child.design, designSize_, container_->size(), child.anchors));
    }
}

bool AnchorKeeper::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends Resize after the size has changed, so Apply sees the new one. Returning false lets
    // the container handle the event too.
    if (watched == container_ && event->type() == QEvent::Resize) {
        Apply();
    }
    return false;
}

void InstallAnchors(QWidget* root) {
    QList<QWidget*> containers = root->findChildren<QWidget*>();
    containers.prepend(root);
    // Every keeper reads its children's design geometry before any keeper moves anything.
    std::vector<AnchorKeeper*> keepers;
    for (QWidget* container : containers) {
        if (container->property("designSize").isValid()) {
            keepers.push_back(new AnchorKeeper(container));
        }
    }
    // A container may already differ from its design size, and no resize need follow, so the first
    // placement is made here.
    for (AnchorKeeper* keeper : keepers) {
        keeper->Apply();
    }
}

}  // namespace pictone
