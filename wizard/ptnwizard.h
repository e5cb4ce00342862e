// The wizard window: seven pages in a tab-less page stack, walked with our own Prev, Next and
// Cancel buttons. The window keeps no conversion data of its own: each page fills its controls
// from the conversion state when it is shown and writes the user's choices back when it is left
// by Next. The engine does the loading, building and saving; the window only calls it.
//
// The window coordinates: the preview (one panel with the picture, its playhead and the Play
// button) moves onto whichever page shows the picture, the transport plays the music as the
// settings stand, and the picture's file is watched so that a save in a paint program is heard.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/commandlineoptions.h"
#include "sound/bankgapline.h"
#include "wizard/filedialogs.h"

class QLabel;
class QMimeData;

namespace Ui {
class TPtnWizard;
}

namespace pictone {

class AudioOutput;
class MiddleCButton;
class OutputPlayer;
class OutputPageLines;
class PanelStatusLine;
class PictureWatcher;
class PlayRowFit;
class SoundSettings;
class LoopExportChoice;
class LoopControl;
class Player;
class Preview;
class Transport;
struct Music;
struct Settings;

class TPtnWizard : public QWidget {
    Q_OBJECT

  public:
    // Builds the window from its description and runs FormCreate. engine must outlive the window.
    // dialogs shows the open and save dialogs of the browse buttons. audio, when given, is where
    // the last page's Play button plays the score; it must outlive the window. Without it the
    // button is disabled.
    explicit TPtnWizard(const AppContext& engine, FileDialogRunner dialogs = RunFileDialog,
                        AudioOutput* audio = nullptr, QWidget* parent = nullptr);
    // The same, playing on `player` (a test's, whose clock the test moves); it must outlive the
    // window.
    TPtnWizard(const AppContext& engine, FileDialogRunner dialogs, Player& player,
               QWidget* parent = nullptr);
    ~TPtnWizard() override;

    // The page now shown.
    QWidget* CurrentPage() const;
    // The score is being built, or an audio file rendered (the progress page is showing).
    bool IsBuilding() const { return building_; }
    // The score is being played.
    bool IsPlaying() const;
    // Play, stop, seek and the playhead.
    Transport& PlayTransport() const { return *transport_; }

    // Files dropped on the window, in the order they came: the first is loaded and the bitmap
    // page shown. Ignored while the score is being built.
    void FormDropFiles(const QStringList& files);

  signals:
    // The picture's file changed and was read again: loaded, or kept as it was because the new
    // file does not load (the preview's status line says why).
    void pictureReloaded(bool loaded);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Action = void (TPtnWizard::*)();

    // Creation.
    void Create(Player* player);
    void BindHandlers();
    void FormCreate();
    void FillNoteTypeComboBox();
    void SetCaptions();
    void SetOffsetHint();
    void ScoreProgress(std::int32_t percent);
    void StartWizard();

    // Page operations.
    void SelectPage(QWidget* page);
    void PreparePage(QWidget* page, bool prevEnabled, bool nextEnabled, bool finish, Action prev,
                     Action next);
    void ShowBitmapPathPage();
    void ShowUseTransparentColorPage();
    void ShowTransparentColorPage();
    void ShowOffsetPage();
    void ShowNoteTypePage();
    void ShowProgressPage();
    void ShowMusPathPage();

    // Button actions, assigned per page.
    void BitmapPathPagePrevClick();
    void BitmapPathPageNextClick();
    void UseTransparentColorPagePrevClick();
    void UseTransparentColorPageNextClick();
    void TransparentColorPagePrevClick();
    void TransparentColorPageNextClick();
    void OffsetPagePrevClick();
    void OffsetPageNextClick();
    void NoteTypePagePrevClick();
    void NoteTypePageNextClick();
    void MusPathPagePrevClick();
    void MusPathPageNextClick();
    void CancelButtonClick();

    // File and preview handlers.
    void BitmapPathEditChange();
    void BrowsBitmapPathButtonClick();
    void MusPathEditChange();
    void BrowsMusPathButtonClick();
    // Shows the loaded picture in the preview; a new picture starts at its first column.
    void ShowPreviewPicture(bool samePicture);

    // The preview on the pages that show the picture.
    bool ShowsPicture(const QWidget* page) const;
    // Puts the preview onto the page shown (or hides it) and lays that page out.
    void PlacePreview();
    // Shares a page's room between the preview and the page's own list or text.
    void LayoutPage(QWidget* page);

    // Play on every page that shows the picture.
    void PlayButtonClick();
    void StopPlaying();
    void ShowPlayState();
    // The settings as they stand, the shown page's own choices included: what Play plays.
    Settings ShownSettings();
    // The music of ShownSettings, playing `span`; false, without a message, when it cannot be
    // played (the pages say why).
    bool MakeMusic(Music& music, const PlaySpan& span);
    // The note page's line on what keeps its choices from playing, and how to change them.
    void ShowNotePlayLine();
    // The sound bank the picture loaded now remembers, when it is listed.
    void SelectRememberedBank();
    // A choice on the shown page changed: the music follows while it plays.
    void PageChoiceChanged();
    // The save dialog with `title`, offering every kind of output, at the output path; the path
    // chosen, if any.
    std::optional<QString> AskOutputPath(Res title);
    // Finish and Export for an audio file at path: renders it with the progress page showing.
    bool SaveAudioOutput(const std::string& path);

    // The colour page: each colour's track letter or silence and its notes; a click on the
    // picture chooses the silent colour.
    void ShowColourLegend();
    void PreviewPixelClick(int x, int y);
    // The offset page: the notes of the top and bottom rows, and those the sound bank lacks.
    void ShowOffsetInfo();
    // The last page: the music saved again under another name and kind.
    void ExportButtonClick();

    // Reload on save: reads the picture's file again after the watcher found it changed.
    void ReloadPicture();

    // Whether a drag carries files the window can take.
    bool AcceptsDrag(const QMimeData* data) const;
    // Pending events run while the score is being built.
    void ProcessPendingEvents();

    std::unique_ptr<Ui::TPtnWizard> ui_;
    AppContext engine_;
    FileDialogRunner dialogs_;
    std::function<void()> prevAction_;  // the click actions the page shown last assigned
    std::function<void()> nextAction_;

    bool building_ = false;
    bool closeRequested_ = false;  // a close asked for during the build, carried out after it
    bool centred_ = false;
    QString confirmedPath_;  // the path last chosen in the save dialog, which asked about it
    std::int32_t lastPercent_ = -1;
    unsigned quietCalls_ = 0;
    QElapsedTimer sinceEvents_;

    // Owned by the window: the columns MIDI, audio and MusicXML files play.
    LoopExportChoice* loopExport_ = nullptr;

    SoundSettings* sounds_ = nullptr;  // owned by the window: scale, key, colours' sounds
    std::unique_ptr<OutputPlayer> ownedPlayer_;
    Player* player_ = nullptr;  // null: nothing can play
    Preview* preview_ = nullptr;
    Transport* transport_ = nullptr;
    LoopControl* loop_ = nullptr;  // L, Shift+L and the selection's Escape

    QLabel* notePlayLabel_ = nullptr;  // the note page's line on what cannot be played
    QString playStatus_;               // what the preview's status line says of Play, if anything

    BankGapLine bankGaps_;  // the offset page's line on the notes the sound bank lacks

    MiddleCButton* middleC_ = nullptr;  // owned by the offset page: the rows around middle C

    std::array<std::int64_t, kPaletteCapacity> pixelCounts_{};  // of the picture shown
    bool pixelCountsKnown_ = false;

    PictureWatcher* watcher_ = nullptr;
    std::string shownPath_;  // the picture in the preview

    PanelStatusLine* previewStatus_ = nullptr;  // the preview's status line, kept whole
    PlayRowFit* playRow_ = nullptr;             // the time and the sound bank beside Play
    OutputPageLines* outputLines_ = nullptr;    // the last page's kind of file and Export's line
};

}  // namespace pictone
