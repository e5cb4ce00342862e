#include "wizard/ptnwizard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <utility>

#include "engine/bitmaploader.h"
#include "engine/scorebuilder.h"
#include "engine/scoreoutput.h"
#include "music/walknotes.h"
#include "platform/textformat.h"
#include "sound/outputfile.h"
#include "sound/soundbank.h"
#include "sound/synthesiser.h"
#include "ui_ptnwizard.h"
#include "wizard/anchors.h"
#include "wizard/musicplayer.h"
#include "wizard/replacequestion.h"
#include "wizard/soundbankchoice.h"

namespace pictone {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// "R:FF G:80 B:00" for red 255, green 128, blue 0.
QString ColourText(Colour colour) {
    return QString::asprintf("R:%.2X G:%.2X B:%.2X", colour & 0xFF, (colour >> 8) & 0xFF,
                             (colour >> 16) & 0xFF);
}

constexpr QSize kSwatchSize(24, 14);

// A swatch of the colour with a black frame. It is the same picture in every mode: the list shows
// the selection by the row, and the colour being chosen must never be shown tinted by it.
QIcon Swatch(Colour colour) {
    QPixmap swatch(kSwatchSize);
    swatch.fill(QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                       static_cast<int>((colour >> 16) & 0xFF)));
    QPainter painter(&swatch);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
    painter.end();
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected}) {
        icon.addPixmap(swatch, mode);
    }
    return icon;
}

// "x1  c d e f g a b": the note type's id and the seven note names it writes.
QString NoteTypeEntry(std::size_t type) {
    QString entry = QString::fromLatin1(NoteTypeIds[type].data(),
                                        static_cast<qsizetype>(NoteTypeIds[type].size()));
    entry += QLatin1Char(' ');
    for (const char name : NoteNames[type]) {
        entry += QLatin1Char(' ');
        entry += QLatin1Char(name);
    }
    return entry;
}

// While the percentage stands still, the clock is read only every so many calls: the hook runs
// once per column per track, millions of times for a wide picture.
constexpr unsigned kCallsBetweenClockReads = 1024;
constexpr qint64 kRepaintMilliseconds = 25;

// How often the time played is shown while the score plays.
constexpr int kPlayTimerMilliseconds = 100;

// A time given in samples as m:ss, or h:mm:ss from an hour on: the whole seconds gone by, or for
// a total the nearest (a score of 0.7 s lasts 0:01, not 0:00).
QString PlayTime(std::int64_t samples, bool nearest = false) {
    const std::int64_t seconds = (samples + (nearest ? kSampleRate / 2 : 0)) / kSampleRate;
    if (seconds >= 3600) {
        return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                                 static_cast<long long>(seconds / 60 % 60),
                                 static_cast<long long>(seconds % 60));
    }
    return QString::asprintf("%lld:%02lld", static_cast<long long>(seconds / 60),
                             static_cast<long long>(seconds % 60));
}

}  // namespace

TPtnWizard::TPtnWizard(const EngineContext& engine, FileDialogRunner dialogs, AudioOutput* audio,
                       QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TPtnWizard>()),
      engine_(engine),
      dialogs_(std::move(dialogs)),
      audio_(audio) {
    if (audio_ != nullptr) {
        player_ = std::make_unique<MusicPlayer>(*audio_);
    }
    ui_->setupUi(this);
    // Each spinner is an edit with arrows in one; its edit carries the edit's name.
    ui_->OffsetUpDown->findChild<QLineEdit*>()->setObjectName(QStringLiteral("OffsetEdit"));
    ui_->TempoUpDown->findChild<QLineEdit*>()->setObjectName(QStringLiteral("TempoEdit"));
    InstallAnchors(this);
    BindHandlers();
    FormCreate();
    ui_->BitmapPathEdit->setFocus();
}

TPtnWizard::~TPtnWizard() {
    StopPlaying();
    engine_.state.OnProgress = nullptr;
}

bool TPtnWizard::IsPlaying() const {
    return player_ && player_->Playing();
}

void TPtnWizard::BindHandlers() {
    connect(ui_->BitmapPathEdit, &QLineEdit::textChanged, this, &TPtnWizard::BitmapPathEditChange);
    connect(ui_->BrowsBitmapPathButton, &QPushButton::clicked, this,
            &TPtnWizard::BrowsBitmapPathButtonClick);
    connect(ui_->PreviewImage, &BitmapView::resized, this, &TPtnWizard::PreviewImageResize);
    ui_->PreviewPanel->installEventFilter(this);  // its resizes: PreviewPanelResize
    connect(ui_->PreviewScrollBar, &QScrollBar::valueChanged, this,
            &TPtnWizard::PreviewScrollBarScroll);
    connect(ui_->MusPathEdit, &QLineEdit::textChanged, this, &TPtnWizard::MusPathEditChange);
    connect(ui_->BrowsMusPathButton, &QPushButton::clicked, this,
            &TPtnWizard::BrowsMusPathButtonClick);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &TPtnWizard::CancelButtonClick);
    connect(ui_->PlayButton, &QPushButton::clicked, this, &TPtnWizard::PlayButtonClick);
    playTimer_.setInterval(kPlayTimerMilliseconds);
    connect(&playTimer_, &QTimer::timeout, this, &TPtnWizard::ShowPlayState);
    // The colour list always has one colour selected: a Ctrl+click cannot clear it.
    connect(ui_->TransparentColorListBox, &QListWidget::itemSelectionChanged, this, [this] {
        QListWidget* list = ui_->TransparentColorListBox;
        if (list->selectedItems().isEmpty() && list->currentItem() != nullptr) {
            list->currentItem()->setSelected(true);
        }
    });
    // Prev and Next run whichever action the page shown last assigned.
    connect(ui_->PrevButton, &QPushButton::clicked, this, [this] {
        if (prevAction_) {
            prevAction_();
        }
    });
    connect(ui_->NextButton, &QPushButton::clicked, this, [this] {
        if (nextAction_) {
            nextAction_();
        }
    });
    // Files dropped on any control reach the window.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

void TPtnWizard::FormCreate() {
    FillNoteTypeComboBox();
    SetCaptions();
    // What plays audio and Play: the command line's bank, else the one chosen last time.
    ui_->SoundBankChoice->Fill(FindSoundBanks(SoundBankFolders()), engine_.state.Music.soundBank,
                               engine_.texts);
    engine_.state.Music.soundBank = ui_->SoundBankChoice->Bank();
    connect(ui_->SoundBankChoice, &SoundBankChoice::bankChanged, this, [this] {
        StopPlaying();
        engine_.state.Music.soundBank = ui_->SoundBankChoice->Bank();
    });
    engine_.state.OnProgress = [this](std::int32_t percent) { ScoreProgress(percent); };
    StartWizard();
}

void TPtnWizard::FillNoteTypeComboBox() {
    ui_->NoteTypeComboBox->clear();
    for (std::size_t type = 0; type < NoteTypeIds.size(); ++type) {
        ui_->NoteTypeComboBox->addItem(NoteTypeEntry(type));
    }
}

void TPtnWizard::SetCaptions() {
    const ResStrs& texts = engine_.texts;
    ui_->PrevButton->setText(FromUtf8(texts[Res::resprevbuttoncaption]));
    ui_->NextButton->setText(FromUtf8(texts[Res::resnextbuttoncaption]));
    ui_->CancelButton->setText(FromUtf8(texts[Res::rescancelbuttoncaption]));
    ui_->BitmapPathLabel->setText(FromUtf8(texts[Res::resbitmappathlabelcaption]));
    ui_->UseTransparentColorCheckBox->setText(
        FromUtf8(texts[Res::resusetransparentcolorcheckboxcaption]));
    ui_->TransparentColorLabel->setText(FromUtf8(texts[Res::restransparentcolorlabelcaption]));
    ui_->OffsetLabel->setText(FromUtf8(texts[Res::resoffsetlabelcaption]));
    ui_->NoteTypeLabel->setText(FromUtf8(texts[Res::resnotetypelabelcaption]));
    ui_->NoteLengthLabel->setText(FromUtf8(texts[Res::resnotelengthlabelcaption]));
    ui_->TempoLabel->setText(FromUtf8(texts[Res::restempolabelcaption]));
    ui_->MusPathLabel->setText(FromUtf8(texts[Res::resmuspathlabelcaption]));
    ui_->PlayButton->setText(FromUtf8(texts[Res::resplaybuttoncaption]));
    // One line each on what a control does; the Next button's and the offset's follow the page.
    const std::pair<QWidget*, Res> hints[] = {
        {ui_->PrevButton, Res::resprevbuttonhint},
        {ui_->CancelButton, Res::rescancelbuttonhint},
        {ui_->BitmapPathEdit, Res::resbitmappathedithint},
        {ui_->BrowsBitmapPathButton, Res::resbrowsbitmappathbuttonhint},
        {ui_->PreviewPanel, Res::respreviewhint},
        {ui_->PreviewScrollBar, Res::respreviewscrollbarhint},
        {ui_->UseTransparentColorCheckBox, Res::resusetransparentcolorcheckboxhint},
        {ui_->TransparentColorListBox, Res::restransparentcolorlistboxhint},
        {ui_->NoteTypeComboBox, Res::resnotetypecomboboxhint},
        {ui_->NoteLengthEdit, Res::resnotelengthedithint},
        {ui_->TempoUpDown, Res::restempoupdownhint},
        {ui_->ProgressBar, Res::resprogressbarhint},
        {ui_->MusPathEdit, Res::resmuspathedithint},
        {ui_->BrowsMusPathButton, Res::resbrowsmuspathbuttonhint},
        {ui_->MusMemo, Res::resmusmemohint},
        {ui_->PlayButton, Res::resplaybuttonhint},
    };
    for (const auto& [control, hint] : hints) {
        control->setToolTip(FromUtf8(texts[hint]));
    }
    SetOffsetHint();
    // Labels take the size of their text, so that a longer translation is never cut off.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->adjustSize();
    }
}

void TPtnWizard::SetOffsetHint() {
    // The range of the picture loaded now.
    ui_->OffsetUpDown->setToolTip(
        FromUtf8(FormatText(engine_.texts[Res::resoffsetupdownhint],
                            {"0", std::to_string(engine_.state.MaxTopOffset)})));
}

void TPtnWizard::ScoreProgress(std::int32_t percent) {
    if (percent != lastPercent_) {
        lastPercent_ = percent;
        ui_->ProgressBar->setValue(percent);
        ProcessPendingEvents();
        return;
    }
    // A percent of a very wide picture can take long: keep repainting meanwhile.
    if (++quietCalls_ < kCallsBetweenClockReads) {
        return;
    }
    quietCalls_ = 0;
    if (sinceEvents_.elapsed() >= kRepaintMilliseconds) {
        ProcessPendingEvents();
    }
}

void TPtnWizard::ProcessPendingEvents() {
    QCoreApplication::processEvents();
    sinceEvents_.restart();
    quietCalls_ = 0;
}

void TPtnWizard::StartWizard() {
    ShowBitmapPathPage();
}

QWidget* TPtnWizard::CurrentPage() const {
    return ui_->WizardNotebook->currentWidget();
}

void TPtnWizard::SelectPage(QWidget* page) {
    ui_->WizardNotebook->setCurrentWidget(page);
    // The page stack sizes the page it shows only when its layout next runs: size it now, so that
    // its controls are in place at once.
    page->setGeometry(ui_->WizardNotebook->contentsRect());
}

void TPtnWizard::PreparePage(QWidget* page, bool prevEnabled, bool nextEnabled, bool finish,
                             Action prev, Action next) {
    SelectPage(page);
    ui_->PrevButton->setEnabled(prevEnabled);
    ui_->NextButton->setEnabled(nextEnabled);
    ui_->NextButton->setText(
        FromUtf8(engine_.texts[finish ? Res::resfinishbuttoncaption : Res::resnextbuttoncaption]));
    ui_->NextButton->setToolTip(
        FromUtf8(engine_.texts[finish ? Res::resfinishbuttonhint : Res::resnextbuttonhint]));
    prevAction_ = std::bind_front(prev, this);
    nextAction_ = std::bind_front(next, this);
}

void TPtnWizard::ShowBitmapPathPage() {
    PreparePage(ui_->BitmapPathPage, false, false, false, &TPtnWizard::BitmapPathPagePrevClick,
                &TPtnWizard::BitmapPathPageNextClick);
    const ConverterState& state = engine_.state;
    if (!state.BitmapPath.empty() && QFileInfo::exists(FromUtf8(state.BitmapPath))) {
        ui_->BitmapPathEdit->setText(FromUtf8(state.BitmapPath));
        // An unchanged text raises no change event: this call restores the preview and Next.
        BitmapPathEditChange();
    }
}

void TPtnWizard::ShowUseTransparentColorPage() {
    PreparePage(ui_->UseTransparentColorPage, true, true, false,
                &TPtnWizard::UseTransparentColorPagePrevClick,
                &TPtnWizard::UseTransparentColorPageNextClick);
    ui_->UseTransparentColorCheckBox->setChecked(engine_.state.UseTransparentColour);
    ui_->UseTransparentColorCheckBox->setEnabled(!NeedsTransparentColour(engine_.state));
}

void TPtnWizard::ShowTransparentColorPage() {
    PreparePage(ui_->TransparentColorPage, true, true, false,
                &TPtnWizard::TransparentColorPagePrevClick,
                &TPtnWizard::TransparentColorPageNextClick);
    const ConverterState& state = engine_.state;
    QListWidget* list = ui_->TransparentColorListBox;
    list->clear();
    list->setIconSize(kSwatchSize);
    for (std::int32_t i = 0; i < state.PaletteCount && i < kPaletteCapacity; ++i) {
        const Colour colour = state.Palette[static_cast<std::size_t>(i)];
        auto* item = new QListWidgetItem(Swatch(colour), ColourText(colour), list);
        item->setData(Qt::UserRole, colour);
    }
    list->setCurrentRow(state.TransparentIndex);
}

void TPtnWizard::ShowOffsetPage() {
    PreparePage(ui_->OffsetPage, true, true, false, &TPtnWizard::OffsetPagePrevClick,
                &TPtnWizard::OffsetPageNextClick);
    ui_->OffsetUpDown->setMaximum(engine_.state.MaxTopOffset);
    ui_->OffsetUpDown->setValue(engine_.state.TopOffset);
    SetOffsetHint();
}

void TPtnWizard::ShowNoteTypePage() {
    PreparePage(ui_->NoteTypePage, true, true, false, &TPtnWizard::NoteTypePagePrevClick,
                &TPtnWizard::NoteTypePageNextClick);
    const ConverterState& state = engine_.state;
    ui_->NoteTypeComboBox->setCurrentIndex(state.NoteType);
    ui_->NoteLengthEdit->setText(FromUtf8(state.NoteLength));
    ui_->TempoUpDown->setValue(state.Tempo);
}

void TPtnWizard::ShowProgressPage() {
    StopPlaying();
    SelectPage(ui_->ProgressPage);
    ui_->PrevButton->setEnabled(false);
    ui_->NextButton->setEnabled(false);
    ui_->CancelButton->setEnabled(false);
    ui_->NextButton->setText(FromUtf8(engine_.texts[Res::resnextbuttoncaption]));

    // The memo lets go of the old score before the build replaces it.
    ui_->MusMemo->SetLines(nullptr);
    building_ = true;
    closeRequested_ = false;
    lastPercent_ = -1;
    quietCalls_ = 0;
    sinceEvents_.start();
    bool built = true;
    try {
        BuildScore(engine_.state);
    } catch (const std::bad_alloc&) {
        built = false;
    }
    building_ = false;

    if (built) {
        ShowMusPathPage();
    } else {
        // The score would not fit in memory: say so and let the user change the settings.
        engine_.state.ScoreLines->Clear();
        engine_.messages.ReportError("Not enough memory to build the score.");
        ShowNoteTypePage();
    }
    ui_->CancelButton->setEnabled(true);
    if (closeRequested_) {
        close();
    }
}

void TPtnWizard::ShowMusPathPage() {
    PreparePage(ui_->MusPathPage, true, false, true, &TPtnWizard::MusPathPagePrevClick,
                &TPtnWizard::MusPathPageNextClick);
    const QString outputPath = FromUtf8(engine_.state.OutputPath);
    // Emptying the edit first makes the change event run even when it showed this path already.
    ui_->MusPathEdit->setText(QString());
    ui_->MusPathEdit->setText(outputPath);
    ui_->MusMemo->SetLines(engine_.state.ScoreLines.get());
    ShowPlayState();
}

void TPtnWizard::BitmapPathPagePrevClick() {}

void TPtnWizard::BitmapPathPageNextClick() {
    if (NeedsTransparentColour(engine_.state)) {
        ShowTransparentColorPage();
    } else {
        ShowUseTransparentColorPage();
    }
}

void TPtnWizard::UseTransparentColorPagePrevClick() {
    ShowBitmapPathPage();
}

void TPtnWizard::UseTransparentColorPageNextClick() {
    ConverterState& state = engine_.state;
    state.UseTransparentColour = ui_->UseTransparentColorCheckBox->isChecked();
    if (state.UseTransparentColour) {
        ShowTransparentColorPage();
    } else if (HasOffsetRange(state)) {
        ShowOffsetPage();
    } else {
        ShowNoteTypePage();
    }
}

void TPtnWizard::TransparentColorPagePrevClick() {
    if (NeedsTransparentColour(engine_.state)) {
        ShowBitmapPathPage();
    } else {
        ShowUseTransparentColorPage();
    }
}

void TPtnWizard::TransparentColorPageNextClick() {
    engine_.state.TransparentIndex = ui_->TransparentColorListBox->currentRow();
    if (HasOffsetRange(engine_.state)) {
        ShowOffsetPage();
    } else {
        ShowNoteTypePage();
    }
}

void TPtnWizard::OffsetPagePrevClick() {
    if (engine_.state.UseTransparentColour) {
        ShowTransparentColorPage();
    } else if (NeedsTransparentColour(engine_.state)) {
        ShowBitmapPathPage();
    } else {
        ShowUseTransparentColorPage();
    }
}

void TPtnWizard::OffsetPageNextClick() {
    SetTopOffset(engine_, ui_->OffsetUpDown->Position());
    ShowNoteTypePage();
}

void TPtnWizard::NoteTypePagePrevClick() {
    if (HasOffsetRange(engine_.state)) {
        ShowOffsetPage();
    } else if (engine_.state.UseTransparentColour) {
        ShowTransparentColorPage();
    } else if (NeedsTransparentColour(engine_.state)) {
        ShowBitmapPathPage();
    } else {
        ShowUseTransparentColorPage();
    }
}

void TPtnWizard::NoteTypePageNextClick() {
    ConverterState& state = engine_.state;
    state.NoteType = ui_->NoteTypeComboBox->currentIndex();
    state.NoteLength = ToUtf8(ui_->NoteLengthEdit->text());
    state.Tempo = ui_->TempoUpDown->Position();
    ShowProgressPage();
}

void TPtnWizard::MusPathPagePrevClick() {
    StopPlaying();
    ShowNoteTypePage();
}

void TPtnWizard::MusPathPageNextClick() {
    StopPlaying();
    // A MIDI file needs a length that can be played: say so before asking anything.
    if (!CanMakeOutput(engine_)) {
        return;
    }
    // A file is replaced only with the user's word: given in the save dialog, or asked for here
    // when the path came from -o or from the bitmap's name. No leaves everything as it was.
    const std::string& path = engine_.state.OutputPath;
    if (FromUtf8(path) != confirmedPath_ && WouldReplaceFile(path) &&
        !AskToReplaceFile(
            this, FromUtf8(FormatText(engine_.texts[Res::resreplacefiledialogtext], {path})))) {
        return;
    }
    // A failed save has been reported; the window stays open so that another path can be chosen.
    if (OutputKindOf(engine_.state.OutputPath) == OutputKind::Audio) {
        // A close asked for during the render is carried out after it.
        if (SaveAudioOutput() || closeRequested_) {
            close();
        }
        return;
    }
    if (SaveOutput(engine_)) {
        close();
    }
}

bool TPtnWizard::SaveAudioOutput() {
    // Rendering takes a while for a long score: the progress page shows how far it is, and the
    // window's events keep running, as during the build.
    SelectPage(ui_->ProgressPage);
    ui_->PrevButton->setEnabled(false);
    ui_->NextButton->setEnabled(false);
    ui_->CancelButton->setEnabled(false);
    ui_->ProgressBar->setValue(0);
    building_ = true;
    closeRequested_ = false;
    lastPercent_ = -1;
    sinceEvents_.start();
    const ProgressHook scoreProgress = engine_.state.OnProgress;
    // The render reports after every block of samples: let events run when the percentage
    // changes, and at least every kRepaintMilliseconds.
    engine_.state.OnProgress = [this](std::int32_t percent) {
        if (percent != lastPercent_) {
            lastPercent_ = percent;
            ui_->ProgressBar->setValue(percent);
            ProcessPendingEvents();
        } else if (sinceEvents_.elapsed() >= kRepaintMilliseconds) {
            ProcessPendingEvents();
        }
    };
    const bool saved = SaveOutput(engine_);
    engine_.state.OnProgress = scoreProgress;
    building_ = false;
    ui_->CancelButton->setEnabled(true);
    if (!saved && !closeRequested_) {
        ShowMusPathPage();
    }
    return saved;
}

void TPtnWizard::PlayButtonClick() {
    if (IsPlaying()) {
        StopPlaying();
        return;
    }
    MusicTiming timing;
    if (!player_ || !MusicTimingOf(engine_, timing)) {
        return;
    }
    if (player_->Play(MakeScoreNotes(engine_.state), timing, engine_.state.Music.soundBank)) {
        ui_->PlayButton->setText(FromUtf8(engine_.texts[Res::resstopbuttoncaption]));
        playTimer_.start();
    }
    ShowPlayState();
}

void TPtnWizard::StopPlaying() {
    playTimer_.stop();
    if (player_) {
        player_->Stop();
    }
    ui_->PlayButton->setText(FromUtf8(engine_.texts[Res::resplaybuttoncaption]));
}

void TPtnWizard::ShowPlayState() {
    // The search for an audio output may still run just after the window opened: the window does
    // not wait for it, and looks again a moment later.
    const bool searching = audio_ != nullptr && !audio_->Ready();
    const bool available = !searching && audio_ != nullptr && audio_->Available();
    ui_->PlayButton->setEnabled(available);
    ui_->PlayButton->setToolTip(
        FromUtf8(engine_.texts[available || searching ? Res::resplaybuttonhint
                                                      : Res::resplaybuttonnooutputhint]));
    if (searching) {
        QTimer::singleShot(kPlayTimerMilliseconds, this, [this] {
            if (CurrentPage() == ui_->MusPathPage) {
                ShowPlayState();
            }
        });
    }
    if (IsPlaying()) {
        ui_->PlayTimeLabel->setText(PlayTime(player_->PlayedSamples()) + QStringLiteral(" / ") +
                                    PlayTime(player_->TotalSamples(), true));
        return;
    }
    if (playTimer_.isActive()) {
        // The music has played to its end, or the device failed.
        StopPlaying();
        const std::string error = player_->Error();
        if (!error.empty()) {
            engine_.messages.ReportError(FormatText(engine_.texts[Res::reseplayfailed], {error}));
        }
    }
    // Before playing: the length of the music, when its note length can be played.
    MusicTiming timing;
    QString total;
    if (ParseNoteLength(engine_.state.NoteLength, timing.column) && engine_.state.Picture) {
        timing.tempo = engine_.state.Tempo;
        total =
            PlayTime(RenderedSamples(timing, engine_.state.Picture->Width(), kSampleRate), true);
    }
    ui_->PlayTimeLabel->setText(total.isEmpty() ? QString()
                                                : PlayTime(0) + QStringLiteral(" / ") + total);
}

void TPtnWizard::CancelButtonClick() {
    StopPlaying();
    close();
}

void TPtnWizard::BitmapPathEditChange() {
    ui_->PreviewImage->ClearPicture();
    ui_->NextButton->setEnabled(false);
    if (LoadBitmap(engine_, ToUtf8(ui_->BitmapPathEdit->text()))) {
        const Bitmap& picture = *engine_.state.Picture;
        ui_->PreviewImage->SetZoom(PreviewZoom(picture.Width(), picture.Height(), PreviewHeight()));
        ui_->PreviewImage->SetPicture(picture);
        ui_->NextButton->setEnabled(true);
    }
    UpdatePreviewScrollBar();
}

void TPtnWizard::BrowsBitmapPathButtonClick() {
    const auto [directory, name] = SplitDirectoryAndName(engine_.state.BitmapPath);
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = FromUtf8(engine_.texts[Res::resbitmappathopendialogtitle]);
    request.filters = QtFilters(engine_.texts[Res::resbitmappathopendialogfilter]);
    request.defaultSuffix = QStringLiteral("bmp");
    request.directory = FromUtf8(directory);
    request.fileName = FromUtf8(name);
    const std::optional<QString> chosen = dialogs_(this, request);
    if (chosen) {
        engine_.state.TransparentIndex = 0;
        ui_->BitmapPathEdit->setText(*chosen);
    }
}

void TPtnWizard::BrowsMusPathButtonClick() {
    const auto [directory, name] = SplitDirectoryAndName(engine_.state.OutputPath);
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = FromUtf8(engine_.texts[Res::resmuspathsavedialogtitle]);
    // The Muse data file first, then the same notes as a MIDI file and as sound, then the rest.
    const QStringList score = QtFilters(engine_.texts[Res::resmuspathsavedialogfilter]);
    request.filters = score.mid(0, 1) + QtFilters(engine_.texts[Res::resmidipathsavedialogfilter]) +
                      QtFilters(engine_.texts[Res::resaudiopathsavedialogfilter]) + score.mid(1);
    request.defaultSuffix = QStringLiteral("mus");
    request.directory = FromUtf8(directory);
    request.fileName = FromUtf8(name);
    const std::optional<QString> chosen = dialogs_(this, request);
    if (chosen) {
        // The save dialog has asked before choosing an existing file.
        confirmedPath_ = *chosen;
        ui_->MusPathEdit->setText(*chosen);
    }
}

void TPtnWizard::MusPathEditChange() {
    engine_.state.OutputPath = ToUtf8(ui_->MusPathEdit->text());
    ui_->NextButton->setEnabled(!engine_.state.OutputPath.empty());
}

void TPtnWizard::PreviewPanelResize() {
    const Bitmap& picture = ui_->PreviewImage->Picture();
    // Changes the image's size when the zoom changes, and with it the scroll bar.
    ui_->PreviewImage->SetZoom(PreviewZoom(picture.Width(), picture.Height(), PreviewHeight()));
    UpdatePreviewScrollBar();
}

int TPtnWizard::PreviewHeight() const {
    // The picture is shown above the scroll bar.
    return ui_->PreviewScrollBar->y();
}

void TPtnWizard::PreviewImageResize() {
    UpdatePreviewScrollBar();
}

void TPtnWizard::UpdatePreviewScrollBar() {
    QScrollBar* bar = ui_->PreviewScrollBar;
    const int maximum = std::max(0, ui_->PreviewImage->width() - ui_->PreviewPanel->width());
    // Lowering the maximum moves a position beyond it to it.
    bar->setMaximum(maximum);
    ui_->PreviewImage->move(-bar->value(), 0);
}

void TPtnWizard::PreviewScrollBarScroll(int position) {
    ui_->PreviewImage->move(-position, 0);
}

void TPtnWizard::FormDropFiles(const QStringList& files) {
    // The build must not see its picture change under it.
    if (building_ || files.isEmpty()) {
        return;
    }
    // The player reads the picture that the drop replaces.
    StopPlaying();
    if (files.size() > 1) {
        engine_.messages.ReportWarning(engine_.texts[Res::reswtoomuchfiles]);
    }
    engine_.state.TransparentIndex = 0;
    LoadBitmap(engine_, ToUtf8(files.first()));
    ShowBitmapPathPage();
}

bool TPtnWizard::AcceptsDrag(const QMimeData* data) const {
    if (building_ || data == nullptr || !data->hasUrls()) {
        return false;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return true;
        }
    }
    return false;
}

void TPtnWizard::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsDrag(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void TPtnWizard::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDrag(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void TPtnWizard::dropEvent(QDropEvent* event) {
    if (!AcceptsDrag(event->mimeData())) {
        return;
    }
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            files.append(url.toLocalFile());
        }
    }
    event->acceptProposedAction();
    FormDropFiles(files);
}

bool TPtnWizard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            if (watched == ui_->PreviewPanel) {
                PreviewPanelResize();
            }
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // Files dropped on an edit would otherwise become its text.
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData() != nullptr && drop->mimeData()->hasUrls()) {
                if (event->type() == QEvent::Drop) {
                    dropEvent(drop);
                } else if (AcceptsDrag(drop->mimeData())) {
                    drop->acceptProposedAction();
                } else {
                    drop->ignore();
                }
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void TPtnWizard::closeEvent(QCloseEvent* event) {
    // The window never goes away in the middle of a build: the close follows when it ends.
    if (building_) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    StopPlaying();
    event->accept();
}

void TPtnWizard::keyPressEvent(QKeyEvent* event) {
    // Enter is Next and Escape is Cancel from any control of the page, and only while the button
    // is enabled.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (ui_->NextButton->isEnabled()) {
                ui_->NextButton->click();
            }
            event->accept();
            return;
        case Qt::Key_Escape:
            if (ui_->CancelButton->isEnabled()) {
                ui_->CancelButton->click();
            }
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TPtnWizard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!centred_) {
        centred_ = true;
        if (const QScreen* shown = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(shown->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

}  // namespace pictone
