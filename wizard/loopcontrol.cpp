/*
 * Turns the loop keys into a mode and passes that mode to the transport as columns. Every change
 * of mode goes through SetMode, which also tells the preview how to draw its band. Signals come
 * back from both sides: a changed selection moves or ends its loop, and the transport's
 * loopChanged is passed on as changed.
 */
#include "wizard/loopcontrol.h"

#include "wizard/preview.h"
#include "wizard/transport.h"

namespace pictone {

LoopControl::LoopControl(Preview& preview, Transport& transport, QObject* parent)
    : QObject(parent), preview_(preview), transport_(transport) {
    connect(&preview_, &Preview::selectionChanged, this, &LoopControl::SelectionChanged);
    // A reload clamps the loop.
    connect(&transport_, &Transport::loopChanged, this, &LoopControl::changed);
}

std::optional<PlaySpan> LoopControl::Loop() const {
    if (mode_ == Mode::Off || !transport_.Looping() || transport_.LoopColumns() <= 0) {
        return std::nullopt;
    }
    return PlaySpan{transport_.LoopFirst(), transport_.LoopColumns(), 1};
}

void LoopControl::ToggleWhole() {
    SetMode(mode_ == Mode::Whole ? Mode::Off : Mode::Whole);
}

void LoopControl::ToggleSelection() {
    if (mode_ == Mode::Selection) {
        SetMode(Mode::Off);
    } else if (preview_.HasSelection()) {
        SetMode(Mode::Selection);
    }
}

bool LoopControl::ClearSelection() {
    if (!preview_.HasSelection()) {
        return false;
    }
    preview_.ClearSelection();
    return true;
}

// Clearing the selection ends only a loop of the selection; the explicit Off is what ends a loop
// of the whole piece.
void LoopControl::PictureOpened() {
    preview_.ClearSelection();
    SetMode(Mode::Off);
}

void LoopControl::SetMode(Mode mode) {
    mode_ = mode;
    preview_.SetSelectionLooped(mode_ == Mode::Selection);
    // The transport tells through loopChanged when the loop changes.
    switch (mode_) {
        case Mode::Off:
            transport_.ClearLoop();
            break;
        case Mode::Whole:
            transport_.SetLoop(0, -1);
            break;
        case Mode::Selection:
            // Both ends belong to the selection, hence the 1: columns 3 to 6 become first 3, count
            // 4.
            transport_.SetLoop(
                static_cast<int>(preview_.SelectionFirst()),
                static_cast<int>(preview_.SelectionLast() - preview_.SelectionFirst() + 1));
            break;
    }
}

void LoopControl::SelectionChanged() {
    if (mode_ != Mode::Selection) {
        return;
    }
    // The loop follows its selection, and ends with it.
    SetMode(preview_.HasSelection() ? Mode::Selection : Mode::Off);
}

}  // namespace pictone
