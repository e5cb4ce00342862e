/*
 * Turns a click into a top offset: the handler asks the music callback for the choices in force,
 * Offset gets the rows the tracks play from FindPlayedRows, and MiddleCTopOffset works out the
 * value that goes into the spinner. Hint takes the same path but only compares the result with the
 * offset shown. Both share the cached rows, which outlast changes of scale, key and mutes because
 * those enter after the walk.
 */
#include "wizard/middlecbutton.h"

#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "engine/bitmaploader.h"
#include "engine/piece.h"
#include "music/middlec.h"
#include "music/scale.h"
#include "platform/textformat.h"

namespace pictone {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MiddleCButton::MiddleCButton(QWidget* page, QSpinBox* spinner, const AppContext& engine,
                             std::function<MusicChoices()> music)
    : QObject(page), engine_(engine), spinner_(spinner) {
    // The spinner keeps its left edge and stretches with the page; the button keeps to the right.
    const QRect field = spinner->geometry();
    constexpr int kWidth = 120;
    constexpr int kGap = 6;
    spinner->setGeometry(field.x(), field.y(), field.width() - kWidth - kGap, field.height());
    button_ = new QPushButton(FromUtf8(engine_.texts[Res::resmiddlecbuttoncaption]), page);
    button_->setObjectName(QStringLiteral("MiddleCButton"));
    // QRect::right() is x + width - 1, hence the + 1. A field at x 100, 300 wide, leaves the
    // spinner on 100 to 273 and the button on 280 to 399, six pixels apart.
    button_->setGeometry(field.right() + 1 - kWidth, field.y() - 2, kWidth, field.height() + 4);
    button_->setProperty("anchors", QStringLiteral("top,right"));
    button_->setToolTip(FromUtf8(engine_.texts[Res::resmiddlecbuttonhint]));
    button_->setAutoDefault(false);
    QWidget::setTabOrder(spinner, button_);
    connect(button_, &QPushButton::clicked, this,
            [this, music = std::move(music)] { spinner_->setValue(Offset(music())); });
}

void MiddleCButton::FindPlayedRows() {
    ConverterState& state = engine_.state;
    OrderNoteColours(state);
    const std::vector<Colour> colours(
        state.NoteColours.begin(),
        state.NoteColours.begin() + std::clamp(state.NoteColourCount, 0, kNoteColourCapacity));
    // A picture read later may lie at the same address, so the pointer alone does not prove the
    // rows current; PictureChanged clears rowsKnown_ for that case.
    if (rowsKnown_ && picture_ == state.Picture.get() && colours == trackColours_) {
        return;
    }
    played_ = Piece(*state.Picture, PaletteOf(state), SettingsOf(state)).PlayedRows();
    picture_ = state.Picture.get();
    trackColours_ = colours;
    rowsKnown_ = true;
}

int MiddleCButton::Offset(const MusicChoices& music) {
    const ConverterState& state = engine_.state;
    // FindPlayedRows dereferences the picture without a test of its own, so this check has to come
    // before it.
    if (!state.Picture || state.BitmapPath.empty() || state.Picture->Height() == 0) {
        return 0;
    }
    FindPlayedRows();
    return MiddleCTopOffset(ScaleKey{music.scale, music.tonic}, state.Picture->Height(),
                            state.MaxTopOffset, HeardRows(played_, music));
}

std::string MiddleCButton::Hint(const MusicChoices& music, int shownOffset) {
    const int offset = Offset(music);
    if (offset == shownOffset) {
        return {};
    }
    return FormatText(engine_.texts[Res::resoffsetmiddlec], {std::to_string(offset)});
}

}  // namespace pictone
