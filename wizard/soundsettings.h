// The wizard's controls for how the music sounds in MIDI and audio files, beside the pages they
// belong to: the scale and key beside the note settings, a Sound button on the colour page and on
// the note page that opens the dialog of each colour's sound, and on the last page the command
// line that makes the same file, with a Copy button. Remembers the choices per picture, and puts
// them into the conversion state's music choices, which Finish and Play read.
#pragma once

#include <QObject>
#include <QSettings>
#include <memory>
#include <optional>
#include <string>

#include "app/commandlineoptions.h"
#include "music/scale.h"
#include "wizard/picturesounds.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace pictone {

class SoundSettings : public QObject {
    Q_OBJECT

  public:
    // The pages and controls the new controls go beside.
    struct Pages {
        QWidget* colourPage;
        QListWidget* colourList;
        QWidget* notePage;
        QWidget* noteTypeBox;
        QWidget* lastPage;
        QWidget* scoreView;
    };

    // Places the controls on the pages; runs before the window's anchors are read, so that they
    // keep to their edges like the others. The choices the command line made (-k, -H, -i) are
    // those of the picture it named. engine must outlive this object.
    SoundSettings(QWidget* window, const AppContext& engine, const Pages& pages);

    // A picture was loaded: when it is another than before, the state takes what is remembered of
    // it (its transparency, offset, note type, length, tempo, scale and key), the command line's
    // choices first.
    void PictureOpened();
    // The sound bank remembered for the picture loaded now, unless the command line named one:
    // once after the picture was opened, for the window to select it; then nothing.
    std::optional<std::string> TakeRememberedBank();
    // Keeps what the state holds now for the picture loaded now, its sounds included: called when
    // a page writes its choices.
    void RememberSettings();

    // Entering the note page: the scale and key of the picture loaded now.
    void FillNotePage();
    // The scale and key the note page shows.
    ScaleKey ShownScale() const;
    // Leaving the note page by Next: the scale and key, and every colour's sound by its track,
    // into the conversion state; and remembered for the picture.
    void ReadNotePage();
    // The music choices as they stand now: the conversion state's, with the scale and key of the
    // picture loaded now and each track's sound as the dialog last left it (the note page's Next
    // writes them into the state).
    MusicChoices ChosenMusic();
    // Whether `colour` of the picture loaded now plays the drum kit, as the dialog last left it.
    bool PlaysDrums(Colour colour);
    // The last page's command line for the state's settings and output path.
    void ShowCommandLine();
    // Opens the dialog of each colour's sound on `colour`.
    void OpenVoiceDialog(Colour colour);

    // The name the command line starts with: "pictone" when that is this program, else its path.
    static QString ProgramName();

  signals:
    // The dialog changed a colour's sound: what plays now sounds otherwise.
    void soundsChanged();
    // The user chose another scale or key on the note page.
    void scaleChanged();

  private:
    // Reads what is remembered of the picture loaded now, when it is another than before.
    void FollowPicture();
    void Remember();

    QWidget* window_;
    AppContext engine_;
    QSettings settings_;   // the user's settings of pictone
    std::string picture_;  // the picture whose choices sounds_ holds
    PictureSounds sounds_;
    std::optional<std::string> rememberedBank_;
    // What the command line chose, for the picture it named.
    std::string commandPicture_;
    PictureSounds commandSounds_;
    MusicChoices commandMusic_;

    QComboBox* scaleBox_;
    QComboBox* keyBox_;
    QLineEdit* commandLine_;
};

}  // namespace pictone
