// The loop of the wizard, as the keys of music programs make it: L loops the whole piece on and
// off, Shift+L loops the preview's selection on and off, and Escape clears the selection (and so
// ends a loop of it). A loop of the selection follows the selection while it changes; either loop
// stays through seeking, Stop and Play, a change of the settings and a reload of the picture,
// clamped to a narrower one. The transport plays the loop; this class only joins the preview's
// selection to it and says what loops.
#pragma once

#include <QObject>
#include <optional>

#include "engine/playspan.h"

namespace pictone {

class Preview;
class Transport;

class LoopControl : public QObject {
    Q_OBJECT

  public:
    enum class Mode { Off, Whole, Selection };

    // preview and transport must outlive this object.
    LoopControl(Preview& preview, Transport& transport, QObject* parent = nullptr);

    Mode Looping() const { return mode_; }
    // The columns that loop (first and count, played once), none when nothing loops.
    std::optional<PlaySpan> Loop() const;

    // L: loops the whole piece, or ends its loop.
    void ToggleWhole();
    // Shift+L: loops the selection, or ends its loop; without a selection nothing changes.
    void ToggleSelection();
    // Escape: clears the selection; false when there was none.
    bool ClearSelection();
    // Another picture was opened: nothing is selected and nothing loops.
    void PictureOpened();

  signals:
    // What loops, or its columns, changed.
    void changed();

  private:
    void SetMode(Mode mode);
    void SelectionChanged();

    Preview& preview_;
    Transport& transport_;
    Mode mode_ = Mode::Off;
};

}  // namespace pictone
