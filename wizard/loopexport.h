// The last page's choice of the columns that MIDI, audio and MusicXML files play, shown when the
// window loops what it plays, or when the run was given a range of columns or a repeat count: a
// check box naming the loop or the range (as it fits the picture loaded now) and a spin box with
// the number of times it plays. Finish and Export write what it says; unchecked, they write the
// whole picture once. The run's range is offered ticked, as the command line asked for it; the
// window's loop, made for listening, is offered unticked. It keeps the conversion state's span in
// step and says when it changed, so that the command line shown follows.
#pragma once

#include <QObject>
#include <optional>

#include "app/commandlineoptions.h"
#include "engine/playspan.h"

class QCheckBox;
class QSpinBox;
class QWidget;

namespace pictone {

class LoopExportChoice : public QObject {
    Q_OBJECT

  public:
    // Places its controls on `page`, hidden until Refresh shows them; the range is the one the
    // state holds now (from the command line). engine must outlive this object.
    LoopExportChoice(QWidget* page, const AppContext& engine);

    // Entering the last page: shows the choice when there is a range, named for the picture
    // loaded now, and puts what it says into the state.
    void Refresh();
    // The loop the window plays (first and count), or none: offered instead of the run's range
    // while there is one. Shown at once when the last page is showing.
    void SetLoop(std::optional<PlaySpan> loop);
    // Lays the row out along `bottom` (its lower edge), `width` wide from `left`; answers the top
    // of the row, or `bottom` when the row is hidden.
    int Place(int left, int width, int bottom);

  signals:
    void changed();

  private:
    void Choose();

    const AppContext& engine_;
    PlaySpan range_;                // the run's range and repeat count
    std::optional<PlaySpan> loop_;  // the window's loop
    bool offersLoop_ = false;       // the row names the window's loop
    QCheckBox* check_ = nullptr;
    QSpinBox* repeats_ = nullptr;
    bool grown_ = false;  // the window has grown by the row
};

}  // namespace pictone
