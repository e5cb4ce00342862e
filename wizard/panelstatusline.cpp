/*
 * Grows a label upwards from the panel's bottom edge and shifts the bottom-anchored controls by
 * the same amount. The constructor collects those controls once; Fit then compares the height the
 * text needs with the one-line height and moves them by the difference from raised_, the shift
 * already applied. SetText, a resize and a layout request all end in Fit.
 */
#include "wizard/panelstatusline.h"

#include <QEvent>
#include <QLabel>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace pictone {

PanelStatusLine::PanelStatusLine(QWidget* panel, QLabel* line, std::function<void()> relaid)
    : QObject(panel),
      panel_(panel),
      line_(line),
      relaid_(std::move(relaid)),
      lineHeight_(line->height()) {
    line_->setWordWrap(true);
    line_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    for (QObject* child : panel_->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget == line_) {
            continue;
        }
        const QString anchors = widget->property("anchors").toString();
        if (anchors.contains(QStringLiteral("bottom")) &&
            !anchors.contains(QStringLiteral("top"))) {
            movers_.push_back(widget);
        }
    }
    // Qt calls the filter installed last first, so anchors installed after this one have placed
    // the controls before Fit runs.
    panel_->installEventFilter(this);
}

void PanelStatusLine::SetText(const QString& text) {
    line_->setText(text);
    Fit();
}

void PanelStatusLine::Fit() {
    const int width = line_->width();
    const int needed =
        line_->text().isEmpty() ? lineHeight_ : std::max(lineHeight_, line_->heightForWidth(width));
    const int raise = needed - lineHeight_;
    // Only the change is applied: with a one-line height of 20, a need of 50 moves the controls up
    // 30, and a later need of 35 moves them back down 15.
    if (raise != raised_) {
        for (QWidget* widget : movers_) {
            widget->move(widget->x(), widget->y() - (raise - raised_));
        }
        raised_ = raise;
    }
    line_->setGeometry(line_->x(), panel_->height() - needed, width, needed);
    if (relaid_) {
        relaid_();
    }
}

bool PanelStatusLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_) {
        if (event->type() == QEvent::Resize) {
            // The anchors have just put every control back in its place.
            raised_ = 0;
            Fit();
        } else if (event->type() == QEvent::LayoutRequest) {
            // The line's text was set elsewhere.
            Fit();
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pictone
