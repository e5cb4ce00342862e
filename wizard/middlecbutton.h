// The offset page's Middle C button: one click sets the top offset that puts the picture's rows
// around middle C in the scale and key chosen, and the page's note line names the button when its
// notes lie where players do not sound them. The rows each track plays are walked once per picture
// and silent colour; a step of the offset or another scale then costs no walk, however wide the
// picture.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "app/commandlineoptions.h"
#include "engine/columnwalk.h"
#include "engine/musicchoices.h"
#include "picture/bitmap.h"

class QPushButton;
class QSpinBox;

namespace pictone {

class MiddleCButton : public QObject {
  public:
    // Puts the button on `page` to the right of `spinner`, which gives up the room; a click sets
    // the spinner to Offset(music()), music() being the scale, key and mutes as they would play
    // now. engine must outlive the button.
    MiddleCButton(QWidget* page, QSpinBox* spinner, const AppContext& engine,
                  std::function<MusicChoices()> music);

    QPushButton* Button() const { return button_; }

    // The picture was loaded or read again: its rows are walked anew when next asked.
    void PictureChanged() { rowsKnown_ = false; }

    // The top offset that puts the rows heard around middle C, for the picture loaded now with its
    // silent colour, played with `music`. 0 without a picture.
    int Offset(const MusicChoices& music);

    // The note line's hint naming the button and the offset it sets, or empty when the offset
    // shown is that offset already.
    std::string Hint(const MusicChoices& music, int shownOffset);

  private:
    // Walks the picture unless its rows are known for its tracks now.
    void FindPlayedRows();

    AppContext engine_;
    QSpinBox* spinner_;
    QPushButton* button_;

    bool rowsKnown_ = false;
    const Bitmap* picture_ = nullptr;   // the picture walked
    std::vector<Colour> trackColours_;  // its tracks' colours, in order
    std::vector<RowSet> played_;        // the rows each of them plays
};

}  // namespace pictone
