// The wizard window: seven pages in a tab-less page stack, walked with our own Prev, Next and
// Cancel buttons. The window keeps no conversion data of its own: each page fills its controls
// from the conversion state when it is shown and writes the user's choices back when it is left
// by Next. The engine does the loading, building and saving; the window only calls it.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/enginecontext.h"
#include "wizard/filedialogs.h"

class QMimeData;

namespace Ui {
class TPtnWizard;
}

namespace pictone {

class AudioOutput;
class MusicPlayer;
class SoundSettings;

class TPtnWizard : public QWidget {
    Q_OBJECT

  public:
    // Builds the window from its description and runs FormCreate. engine must outlive the window.
    // dialogs shows the open and save dialogs of the browse buttons. audio, when given, is where
    // the last page's Play button plays the score; it must outlive the window. Without it the
    // button is disabled.
    explicit TPtnWizard(const EngineContext& engine, FileDialogRunner dialogs = RunFileDialog,
                        AudioOutput* audio = nullptr, QWidget* parent = nullptr);
    ~TPtnWizard() override;

    // The page now shown.
    QWidget* CurrentPage() const;
    // The score is being built, or an audio file rendered (the progress page is showing).
    bool IsBuilding() const { return building_; }
    // The score is being played.
    bool IsPlaying() const;

    // Files dropped on the window, in the order they came: the first is loaded and the bitmap
    // page shown. Ignored while the score is being built.
    void FormDropFiles(const QStringList& files);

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
    void PreviewPanelResize();
    void PreviewImageResize();
    void PreviewScrollBarScroll(int position);
    void MusPathEditChange();
    void BrowsMusPathButtonClick();
    void UpdatePreviewScrollBar();
    // The height the preview can show the picture in, in screen pixels.
    int PreviewHeight() const;

    // Play on the last page.
    void PlayButtonClick();
    void StopPlaying();
    void ShowPlayState();
    // Finish for an audio file: renders it with the progress page showing.
    bool SaveAudioOutput();

    // Whether a drag carries files the window can take.
    bool AcceptsDrag(const QMimeData* data) const;
    // Pending events run while the score is being built.
    void ProcessPendingEvents();

    std::unique_ptr<Ui::TPtnWizard> ui_;
    EngineContext engine_;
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

    AudioOutput* audio_ = nullptr;
    std::unique_ptr<MusicPlayer> player_;
    QTimer playTimer_;                 // follows the player while it plays
    SoundSettings* sounds_ = nullptr;  // owned by the window: scale, key, colours' sounds
};

}  // namespace pictone
