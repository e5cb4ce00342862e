/*
 * Runs one animation sequence over the label's opacity effect, a pause and then a fade to 0, whose
 * end clears the text and makes the empty label opaque again for the next message.
 */
#include "wizard/fadingstatus.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace pictone {

FadingStatus::FadingStatus(QWidget* parent)
    : QLabel(parent),
      opacity_(new QGraphicsOpacityEffect(this)),
      fade_(new QSequentialAnimationGroup(this)) {
    opacity_->setOpacity(1.0);
    setGraphicsEffect(opacity_);
    fade_->addPause(kHoldMilliseconds);
    auto* out = new QPropertyAnimation(opacity_, "opacity", fade_);
    out->setDuration(kFadeMilliseconds);
    out->setStartValue(1.0);
    out->setEndValue(0.0);
    out->setEasingCurve(QEasingCurve::InQuad);
    fade_->addAnimation(out);
    connect(fade_, &QAbstractAnimation::finished, this, &FadingStatus::Clear);
}

void FadingStatus::Show(const QString& text, const QString& toolTip) {
    // start() does nothing on a running animation, so without this stop a second message would get
    // only what is left of the first one's time.
    fade_->stop();
    opacity_->setOpacity(1.0);
    setText(text);
    setToolTip(toolTip);
    fade_->start();
}

void FadingStatus::Clear() {
    fade_->stop();
    clear();
    setToolTip(QString());
    opacity_->setOpacity(1.0);
}

}  // namespace pictone
