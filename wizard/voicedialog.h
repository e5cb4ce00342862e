// The dialog in which the user chooses how each colour sounds in MIDI and audio files: its
// General MIDI instrument, its volume, mute and held notes. It shows one colour at a time, chosen
// in a list of the picture's colours, and edits a copy of every colour's choices, which OK hands
// back.
#pragma once

#include <QDialog>
#include <QString>
#include <map>
#include <vector>

#include "engine/converterstate.h"
#include "res/resstrs.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace pictone {

class VoiceDialog : public QDialog {
    Q_OBJECT

  public:
    struct ColourItem {
        Colour colour;
        QString text;  // such as "A  R:FF G:80 B:00"
    };

    // colours: the picture's colours in the order the list shows them; choices: what each has;
    // shown: the colour shown first.
    VoiceDialog(QWidget* parent, const ResStrs& texts, std::vector<ColourItem> colours,
                std::map<Colour, TrackChoice> choices, Colour shown);

    // Every colour's choices, the one shown included; colours without a choice left out.
    std::map<Colour, TrackChoice> Choices();

  private:
    // Shows the choices of colour item `index`, after keeping those shown so far.
    void ShowColour(int index);
    void KeepShown();
    // The instrument chosen in the list or typed (0: none, kDrumsItem: the drum kit).
    int ChosenInstrument() const;
    // The list's item of the drum kit, after the 128 instruments.
    static constexpr int kDrumsItem = 129;

    std::vector<ColourItem> colours_;
    std::map<Colour, TrackChoice> choices_;
    int shown_ = -1;
    QComboBox* colourBox_;
    QComboBox* instrumentBox_;
    QSpinBox* volumeBox_;
    QCheckBox* muteBox_;
    QCheckBox* holdBox_;
};

// "R:FF G:80 B:00" for red 255, green 128, blue 0.
QString ColourText(Colour colour);

// A swatch of colour with a black frame, the same in every mode of an item view.
QIcon ColourSwatch(Colour colour);

}  // namespace pictone
