/*
 * Offers one row on the last page, a tick and a repeat count, for either the window's loop or the
 * run's range, the loop going first. Refresh decides what is offered and names it; Choose then
 * turns the two controls into the state's span. Refresh has to run once the page is visible,
 * because Choose takes a hidden check box for no choice and stores the default span.
 */
#include "wizard/loopexport.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QWidget>

#include "platform/textformat.h"

namespace pictone {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int kRowHeight = 26;
// Passes offered for the window's loop: one pass would not repeat it.
constexpr int kLoopRepeats = 2;

}  // namespace

LoopExportChoice::LoopExportChoice(QWidget* page, const AppContext& engine)
    : QObject(page), engine_(engine), range_(engine.state.Span) {
    check_ = new QCheckBox(page);
    check_->setObjectName(QStringLiteral("LoopExportCheckBox"));
    check_->setChecked(true);
    repeats_ = new QSpinBox(page);
    repeats_->setObjectName(QStringLiteral("LoopRepeatsSpinBox"));
    repeats_->setRange(1, kMaxPlayRepeats);
    repeats_->setValue(std::clamp(range_.repeats, 1, kMaxPlayRepeats));
    const QString hint = FromUtf8(engine_.texts[Res::resloopexportcheckboxhint]);
    check_->setToolTip(hint);
    repeats_->setToolTip(hint);
    check_->hide();
    repeats_->hide();
    // Connected after the starting values are set, so that setting them cannot run Choose and
    // overwrite the state's span.
    connect(check_, &QCheckBox::toggled, this, [this] {
        repeats_->setEnabled(check_->isChecked());
        Choose();
    });
    connect(repeats_, &QSpinBox::valueChanged, this, &LoopExportChoice::Choose);
}

void LoopExportChoice::SetLoop(std::optional<PlaySpan> loop) {
    if (loop == loop_) {
        return;
    }
    loop_ = loop;
    // On a hidden page the loop is only remembered; the Refresh on entering picks it up.
    if (check_->parentWidget()->isVisible()) {
        Refresh();
    }
}

void LoopExportChoice::Refresh() {
    const ConverterState& state = engine_.state;
    const int width = state.Picture ? state.Picture->Width() : 0;
    const bool ranged = !(range_.first <= 0 && range_.count < 0 && range_.repeats == 1);
    const bool shown = width > 0 && (loop_.has_value() || ranged);
    check_->setVisible(shown);
    repeats_->setVisible(shown);
    if (!shown) {
        Choose();
        return;
    }
    // Going from one loop to another skips this, so the user's tick and repeat count survive a
    // changed selection.
    if (offersLoop_ != loop_.has_value()) {
        // What is offered changes: the run's range as it asked, the window's loop unticked.
        offersLoop_ = loop_.has_value();
        // Blocked so that Choose does not store a half-changed row; the toggled handler is silent
        // too, hence the setEnabled below.
        const QSignalBlocker blockCheck(check_);
        const QSignalBlocker blockRepeats(repeats_);
        check_->setChecked(!offersLoop_);
        repeats_->setEnabled(!offersLoop_);
        repeats_->setValue(offersLoop_ ? kLoopRepeats
                                       : std::clamp(range_.repeats, 1, kMaxPlayRepeats));
    }
    // Clamped for the caption only, while Choose stores the span as given. First 3 and count 4, if
    // they fit, are named 3 and 6.
    const PlaySpan fits = ClampedSpan(offersLoop_ ? *loop_ : range_, width);
    check_->setText(FromUtf8(FormatText(
        engine_
            .texts[offersLoop_ ? Res::resloopexportloopcaption : Res::resloopexportcheckboxcaption],
        {std::to_string(fits.first), std::to_string(fits.first + fits.count - 1)})));
    repeats_->setSuffix(FromUtf8(engine_.texts[Res::resloopexporttimes]));
    if (!grown_) {
        // The window grows by the row, so that the picture and the score keep their room.
        grown_ = true;
        QWidget* window = check_->window();
        const int more = kRowHeight + 8;
        window->setMinimumHeight(window->minimumHeight() + more);
        window->resize(window->width(), window->height() + more);
    }
    Choose();
}

int LoopExportChoice::Place(int left, int width, int bottom) {
    if (!check_->isVisible()) {
        return bottom;
    }
    const int top = bottom - kRowHeight;
    const int spin = std::max(repeats_->sizeHint().width(), 72);
    // The spin box keeps its width and the caption gives way: in a width of 400 with a spin box of
    // 72, the text gets at most 322.
    const int text = std::min(check_->sizeHint().width(), width - spin - 6);
    check_->setGeometry(left, top, text, kRowHeight);
    repeats_->setGeometry(left + text + 6, top, spin, kRowHeight);
    return top;
}

void LoopExportChoice::Choose() {
    PlaySpan chosen;
    if (check_->isVisible() && check_->isChecked()) {
        chosen = offersLoop_ && loop_ ? *loop_ : range_;
        // Replaces the count the span came with, which is 1 for a loop from the window.
        chosen.repeats = repeats_->value();
    }
    if (chosen != engine_.state.Span) {
        engine_.state.Span = chosen;
        emit changed();
    }
}

}  // namespace pictone
