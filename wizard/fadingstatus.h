// A status line that says something for a moment: shown at once, held for a few seconds, then
// faded out and cleared, so that it never lingers as if it were still news.
#pragma once

#include <QLabel>

class QGraphicsOpacityEffect;
class QSequentialAnimationGroup;

namespace pictone {

class FadingStatus : public QLabel {
    Q_OBJECT

  public:
    explicit FadingStatus(QWidget* parent = nullptr);

    // Shows text (with toolTip) fully opaque, starting the hold and the fade again.
    void Show(const QString& text, const QString& toolTip);
    // Clears the line at once.
    void Clear();

    static constexpr int kHoldMilliseconds = 4000;
    static constexpr int kFadeMilliseconds = 1000;

  private:
    QGraphicsOpacityEffect* opacity_;
    QSequentialAnimationGroup* fade_;  // the hold, then the fade; cleared when it ends
};

}  // namespace pictone
