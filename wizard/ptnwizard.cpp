#include "wizard/ptnwizard.h"

#include <QCloseEvent>
#include <QComboBox>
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
#include <QStyledItemDelegate>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <utility>

#include "engine/bitmaploader.h"
#include "engine/palettecounts.h"
#include "engine/picturereload.h"
#include "engine/piece.h"
#include "engine/scorebuilder.h"
#include "engine/scoreoutput.h"
#include "formats/outputfile.h"
#include "formats/outputformats.h"
#include "music/scale.h"
#include "music/walknotes.h"
#include "platform/textformat.h"
#include "playback/musicplayer.h"
#include "sound/soundbank.h"
#include "sound/synthesiser.h"
#include "ui_ptnwizard.h"
#include "wizard/anchors.h"
#include "wizard/middlecbutton.h"
#include "wizard/outputpagelines.h"
#include "wizard/panelstatusline.h"
#include "wizard/picturewatcher.h"
#include "wizard/playcheck.h"
#include "wizard/preview.h"
#include "wizard/replacequestion.h"
#include "wizard/rowfit.h"
#include "wizard/silentcolournote.h"
#include "wizard/soundbankchoice.h"
#include "wizard/soundsettings.h"
#include "wizard/transport.h"
#include "wizard/voicedialog.h"

namespace pictone {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// "R:FF G:80 B:00" for red 255, green 128, blue 0.
constexpr QSize kSwatchSize(24, 14);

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

// How often the window looks again whether the search for an audio output is over.
constexpr int kPlayTimerMilliseconds = 100;

// The legend of a colour list item (its track or silence, and its notes), drawn after its text.
constexpr int kLegendRole = Qt::UserRole + 1;

class LegendDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString legend = index.data(kLegendRole).toString();
        if (!legend.isEmpty()) {
            option->text += QStringLiteral("   ") + legend;
        }
    }
};

// A key's name with its octave, middle C (key 60) being C4: key 127 is G9.
QString KeyName(int key) {
    static const char* const kNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                         "F#", "G",  "G#", "A",  "A#", "B"};
    return QString::fromLatin1(kNames[key % 12]) + QString::number(key / 12 - 1);
}

// A frequency as people read it: "440 Hz", "27.5 Hz", "12.5 kHz".
QString FrequencyText(double hertz) {
    if (hertz >= 1000.0) {
        return QString::number(hertz / 1000.0, 'f', 1) + QStringLiteral(" kHz");
    }
    return QString::number(hertz, 'f', hertz < 100.0 ? 1 : 0) + QStringLiteral(" Hz");
}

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

TPtnWizard::TPtnWizard(const AppContext& engine, FileDialogRunner dialogs, AudioOutput* audio,
                       QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TPtnWizard>()),
      engine_(engine),
      dialogs_(std::move(dialogs)) {
    if (audio != nullptr) {
        ownedPlayer_ = std::make_unique<MusicPlayer>(*audio);
    }
    Create(ownedPlayer_.get());
}

TPtnWizard::TPtnWizard(const AppContext& engine, FileDialogRunner dialogs, Player& player,
                       QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TPtnWizard>()),
      engine_(engine),
      dialogs_(std::move(dialogs)) {
    Create(&player);
}

void TPtnWizard::Create(Player* player) {
    player_ = player;
    ui_->setupUi(this);
    preview_ = new Preview(ui_->PreviewPanel, ui_->PreviewImage, ui_->PreviewScrollBar, this);
    transport_ = new Transport(
        player_, [this](Music& music) { return MakeMusic(music); }, this);
    transport_->setObjectName(QStringLiteral("Transport"));
    // The build must not see its picture change under it: a reload waits for it.
    watcher_ = new PictureWatcher([this] { return FromUtf8(engine_.state.BitmapPath); },
                                  [this] { return building_; }, this);
    ui_->TransparentColorListBox->setItemDelegate(new LegendDelegate(ui_->TransparentColorListBox));
    // Under the colour list: which colour 17 colours leave silent, and how to choose another.
    auto* silentNote = new QLabel(ui_->TransparentColorPage);
    silentNote->setObjectName(QStringLiteral("SilentColorNoteLabel"));
    silentNote->setWordWrap(true);
    silentNote->hide();
    // Each spinner is an edit with arrows in one; its edit carries the edit's name.
    ui_->OffsetUpDown->findChild<QLineEdit*>()->setObjectName(QStringLiteral("OffsetEdit"));
    ui_->TempoUpDown->findChild<QLineEdit*>()->setObjectName(QStringLiteral("TempoEdit"));
    sounds_ = new SoundSettings(
        this, engine_,
        {ui_->TransparentColorPage, ui_->TransparentColorListBox, ui_->NoteTypePage,
         ui_->NoteTypeComboBox, ui_->MusPathPage, ui_->MusMemo});
    // Rows whose controls take the widths their texts need, the reload line kept whole, and the
    // last page's line on what it writes; all placed before the anchors read their geometry.
    FillNoteTypeComboBox();
    FitNoteRow(ui_->NoteTypeComboBox, findChild<QLabel*>(QStringLiteral("ScaleLabel")),
               findChild<QComboBox*>(QStringLiteral("ScaleComboBox")),
               findChild<QComboBox*>(QStringLiteral("KeyComboBox")),
               ui_->NoteTypePage->property("designSize").toSize().width() - 18);
    playRow_ = new PlayRowFit(ui_->PreviewPanel, ui_->PlayTimeLabel, ui_->SoundBankChoice);
    previewStatus_ = new PanelStatusLine(ui_->PreviewPanel, ui_->PreviewStatusLabel,
                                         [this] { preview_->Fit(); });
    outputLines_ = new OutputPageLines(ui_->MusPathPage, ui_->MusPathEdit, engine_.texts);
    middleC_ = new MiddleCButton(ui_->OffsetPage, ui_->OffsetUpDown, engine_,
                                 [this] { return sounds_->ChosenMusic(); });
    // Between the note length and the tempo: what keeps the choices from playing.
    notePlayLabel_ = new QLabel(ui_->NoteTypePage);
    notePlayLabel_->setObjectName(QStringLiteral("NotePlayLabel"));
    notePlayLabel_->setGeometry(16, 166, 366, 20);
    notePlayLabel_->setProperty("anchors", QStringLiteral("top,left,right"));
    InstallAnchors(this);
    BindHandlers();
    FormCreate();
    ui_->BitmapPathEdit->setFocus();
}

TPtnWizard::~TPtnWizard() {
    StopPlaying();
    // The transport goes before the player it plays on, which is a member of this window.
    delete transport_;
    transport_ = nullptr;
    engine_.state.OnProgress = nullptr;
}

bool TPtnWizard::IsPlaying() const {
    return transport_ != nullptr && transport_->Playing();
}

void TPtnWizard::BindHandlers() {
    connect(ui_->BitmapPathEdit, &QLineEdit::textChanged, this, &TPtnWizard::BitmapPathEditChange);
    connect(ui_->BrowsBitmapPathButton, &QPushButton::clicked, this,
            &TPtnWizard::BrowsBitmapPathButtonClick);
    // The pages that show the picture share their room with it.
    for (QWidget* page :
         {ui_->BitmapPathPage, ui_->TransparentColorPage, ui_->OffsetPage, ui_->MusPathPage}) {
        page->installEventFilter(this);
    }
    connect(preview_, &Preview::columnChosen, transport_, &Transport::Seek);
    connect(preview_, &Preview::pixelClicked, this, &TPtnWizard::PreviewPixelClick);
    connect(transport_, &Transport::columnChanged, this, [this](qint64 column) {
        preview_->SetPlayhead(column);
        ShowPlayState();
    });
    connect(transport_, &Transport::playingChanged, this, [this] { ShowPlayState(); });
    connect(transport_, &Transport::failed, this, [this](const QString& text) {
        engine_.messages.ReportError(
            FormatText(engine_.texts[Res::reseplayfailed], {ToUtf8(text)}));
    });
    connect(ui_->ExportButton, &QPushButton::clicked, this, &TPtnWizard::ExportButtonClick);
    // Choices on the page are heard at once while the music plays.
    connect(ui_->TransparentColorListBox, &QListWidget::currentRowChanged, this, [this] {
        if (CurrentPage() == ui_->TransparentColorPage) {
            ShowColourLegend();
            PageChoiceChanged();
        }
    });
    connect(sounds_, &SoundSettings::soundsChanged, this, &TPtnWizard::PageChoiceChanged);
    connect(sounds_, &SoundSettings::scaleChanged, this, &TPtnWizard::ShowNotePlayLine);
    connect(ui_->NoteLengthEdit, &QLineEdit::textChanged, this, &TPtnWizard::ShowNotePlayLine);
    connect(ui_->OffsetUpDown, &QSpinBox::valueChanged, this, [this] {
        if (CurrentPage() == ui_->OffsetPage) {
            ShowOffsetInfo();
            PageChoiceChanged();
        }
    });
    // A save in a paint program: the file is written anew or renamed over the old one.
    connect(watcher_, &PictureWatcher::pictureChanged, this, &TPtnWizard::ReloadPicture);
    connect(ui_->MusPathEdit, &QLineEdit::textChanged, this, &TPtnWizard::MusPathEditChange);
    connect(ui_->BrowsMusPathButton, &QPushButton::clicked, this,
            &TPtnWizard::BrowsMusPathButtonClick);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &TPtnWizard::CancelButtonClick);
    connect(ui_->PlayButton, &QPushButton::clicked, this, &TPtnWizard::PlayButtonClick);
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
    if (ownedPlayer_) {
        ownedPlayer_->SetBank(engine_.state.Music.soundBank);
    }
    connect(ui_->SoundBankChoice, &SoundBankChoice::bankChanged, this, [this] {
        StopPlaying();
        engine_.state.Music.soundBank = ui_->SoundBankChoice->Bank();
        if (ownedPlayer_) {
            ownedPlayer_->SetBank(engine_.state.Music.soundBank);
        }
        if (CurrentPage() == ui_->OffsetPage) {
            ShowOffsetInfo();
        }
        if (!engine_.state.BitmapPath.empty()) {
            sounds_->RememberSettings();
        }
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
    ui_->ExportButton->setText(FromUtf8(texts[Res::resexportbuttoncaption]));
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
        {ui_->ExportButton, Res::resexportbuttonhint},
    };
    for (const auto& [control, hint] : hints) {
        control->setToolTip(FromUtf8(texts[hint]));
    }
    ui_->TransparentColorListBox->setToolTip(FromUtf8(texts[Res::restransparentcolorlistboxhint] +
                                                      ' ' + texts[Res::resdoubleclickcolorhint]));
    SetOffsetHint();
    // Labels take the size of their text, so that a longer translation is never cut off; the
    // lines that the window fills later keep the room they were given.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            label->adjustSize();
        }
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
    PlacePreview();
    // The music plays on over the pages that show the picture (each page's operation lets it
    // hear what Next wrote once its controls are filled); elsewhere it stops.
    if (!ShowsPicture(page)) {
        StopPlaying();
    }
    ShowPlayState();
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
    PageChoiceChanged();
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
        auto* item = new QListWidgetItem(ColourSwatch(colour), ColourText(colour), list);
        item->setData(Qt::UserRole, colour);
    }
    list->setCurrentRow(state.TransparentIndex);
    ShowColourLegend();
    PageChoiceChanged();
}

void TPtnWizard::ShowOffsetPage() {
    PreparePage(ui_->OffsetPage, true, true, false, &TPtnWizard::OffsetPagePrevClick,
                &TPtnWizard::OffsetPageNextClick);
    ui_->OffsetUpDown->setMaximum(engine_.state.MaxTopOffset);
    ui_->OffsetUpDown->setValue(engine_.state.TopOffset);
    SetOffsetHint();
    ShowOffsetInfo();
    PageChoiceChanged();
}

void TPtnWizard::ShowNoteTypePage() {
    PreparePage(ui_->NoteTypePage, true, true, false, &TPtnWizard::NoteTypePagePrevClick,
                &TPtnWizard::NoteTypePageNextClick);
    const ConverterState& state = engine_.state;
    ui_->NoteTypeComboBox->setCurrentIndex(state.NoteType);
    ui_->NoteLengthEdit->setText(FromUtf8(state.NoteLength));
    ui_->TempoUpDown->setValue(state.Tempo);
    sounds_->FillNotePage();
    ShowNotePlayLine();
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
    sounds_->ShowCommandLine();
    outputLines_->ClearExported();
    ui_->ExportButton->setEnabled(true);
    PageChoiceChanged();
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
    sounds_->RememberSettings();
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
    sounds_->RememberSettings();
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
    sounds_->RememberSettings();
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
    sounds_->ReadNotePage();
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
        if (SaveAudioOutput(engine_.state.OutputPath) || closeRequested_) {
            close();
        }
        return;
    }
    if (SaveOutput(engine_)) {
        close();
    }
}

bool TPtnWizard::SaveAudioOutput(const std::string& path) {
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
    // The render reports after every block of samples: let events run when the percentage
    // changes, and at least every kRepaintMilliseconds.
    const RenderProgress progress = [this](std::int32_t percent) {
        if (percent != lastPercent_) {
            lastPercent_ = percent;
            ui_->ProgressBar->setValue(percent);
            ProcessPendingEvents();
        } else if (sinceEvents_.elapsed() >= kRepaintMilliseconds) {
            ProcessPendingEvents();
        }
    };
    const bool saved = WriteFile(engine_, {path, true, progress});
    building_ = false;
    ui_->CancelButton->setEnabled(true);
    if (!saved && !closeRequested_) {
        ShowMusPathPage();
    }
    return saved;
}

void TPtnWizard::PlayButtonClick() {
    if (transport_->Playing()) {
        StopPlaying();
        return;
    }
    transport_->Play();
    ShowPlayState();
}

void TPtnWizard::StopPlaying() {
    // The window being destroyed has let go of its transport already.
    if (transport_ != nullptr) {
        transport_->Stop();
    }
}

Settings TPtnWizard::ShownSettings() {
    const ConverterState& state = engine_.state;
    // The shown page's choices, and the colours' sounds as the Sound dialog left them, are heard
    // before Next writes them; the state is left as it is.
    Settings settings = SettingsOf(state);
    QWidget* page = CurrentPage();
    if (page == ui_->OffsetPage) {
        settings.topOffset = std::clamp(ui_->OffsetUpDown->value(), 0, state.MaxTopOffset);
    } else if (page == ui_->TransparentColorPage &&
               ui_->TransparentColorListBox->currentRow() >= 0) {
        settings.transparentIndex = ui_->TransparentColorListBox->currentRow();
    }
    // The tracks' sounds follow their colours, whose order the silent colour sets.
    settings.music.tracks = sounds_->ChosenMusic().tracks;
    return settings;
}

bool TPtnWizard::MakeMusic(Music& music) {
    const ConverterState& state = engine_.state;
    if (state.BitmapPath.empty() || !state.Picture || building_) {
        return false;
    }
    const Settings settings = ShownSettings();
    // What cannot be played is shown on the pages and keeps Play disabled: no message here.
    if (!CheckPlayable(state, settings).Playable() ||
        !MusicTimingOf(engine_, settings, music.timing)) {
        return false;
    }
    music.notes = MakeScoreNotes(*state.Picture, PaletteOf(state), settings, music.timing);
    return true;
}

void TPtnWizard::ShowNotePlayLine() {
    if (CurrentPage() != ui_->NoteTypePage || !engine_.state.Picture ||
        engine_.state.BitmapPath.empty()) {
        notePlayLabel_->clear();
        return;
    }
    // The note page's own choices, at the offset chosen before it.
    Settings settings = SettingsOf(engine_.state);
    settings.noteLength = ToUtf8(ui_->NoteLengthEdit->text());
    const ScaleKey scale = sounds_->ShownScale();
    settings.music.scale = scale.scale;
    settings.music.tonic = scale.tonic;
    notePlayLabel_->setText(
        FromUtf8(PlayProblemLine(CheckPlayable(engine_.state, settings), engine_.texts)));
}

void TPtnWizard::SelectRememberedBank() {
    const std::optional<std::string> bank = sounds_->TakeRememberedBank();
    if (!bank || *bank == engine_.state.Music.soundBank || !ui_->SoundBankChoice->Select(*bank)) {
        return;
    }
    engine_.state.Music.soundBank = ui_->SoundBankChoice->Bank();
    if (ownedPlayer_) {
        ownedPlayer_->SetBank(engine_.state.Music.soundBank);
    }
}

void TPtnWizard::PageChoiceChanged() {
    if (transport_ != nullptr) {
        transport_->MusicChanged();
    }
    // Play follows whether the choices shown can be played.
    ShowPlayState();
}

void TPtnWizard::ShowPlayState() {
    if (transport_ == nullptr) {
        return;
    }
    // The search for an audio output may still run just after the window opened: the window does
    // not wait for it, and looks again a moment later.
    const bool searching = player_ != nullptr && !player_->Ready();
    const bool available = !searching && player_ != nullptr && player_->Available();
    const ConverterState& state = engine_.state;
    const bool loaded = !state.BitmapPath.empty() && state.Picture && state.Picture->Width() > 0;
    // Music that cannot be played is not offered: the status line says what to change.
    const QString problem =
        loaded && !building_
            ? FromUtf8(PlayProblemLine(CheckPlayable(state, ShownSettings()), engine_.texts))
            : QString();
    ui_->PlayButton->setEnabled(available && loaded && !building_ && problem.isEmpty());
    ui_->PlayButton->setToolTip(
        !problem.isEmpty()
            ? problem
            : FromUtf8(engine_.texts[available || searching ? Res::resplaybuttonhint
                                                            : Res::resplaybuttonnooutputhint]));
    // The line does not replace what a failed reload says; the offset page says it in full.
    QLabel* status = ui_->PreviewStatusLabel;
    const QString line = CurrentPage() == ui_->OffsetPage ? QString() : problem;
    if (status->text().isEmpty() || status->text() == playStatus_) {
        status->setText(line);
        playStatus_ = line;
    }
    ui_->PlayButton->setText(FromUtf8(
        engine_
            .texts[transport_->Playing() ? Res::resstopbuttoncaption : Res::resplaybuttoncaption]));
    if (searching) {
        QTimer::singleShot(kPlayTimerMilliseconds, this, [this] {
            if (ShowsPicture(CurrentPage())) {
                ShowPlayState();
            }
        });
    }
    // Where the playhead stands (the sound heard while playing) and the length of the music, when
    // its note length can be played.
    MusicTiming timing;
    if (!loaded || !ParseNoteLength(state.NoteLength, timing.column)) {
        ui_->PlayTimeLabel->setText(QString());
        playRow_->Fit();
        return;
    }
    timing.tempo = state.Tempo;
    const std::int64_t at = transport_->Playing() && player_ != nullptr
                                ? player_->HeardSample()
                                : ColumnStartSample(timing, transport_->Column(), kSampleRate);
    ui_->PlayTimeLabel->setText(
        PlayTime(at) + QStringLiteral(" / ") +
        PlayTime(RenderedSamples(timing, state.Picture->Width(), kSampleRate), true));
    playRow_->Fit();
}

void TPtnWizard::CancelButtonClick() {
    StopPlaying();
    close();
}

void TPtnWizard::BitmapPathEditChange() {
    // The picture the preview shows (a dropped file is loaded before this runs).
    const std::string shown = shownPath_;
    const std::string path = ToUtf8(ui_->BitmapPathEdit->text());
    // The player reads the picture that a load replaces.
    if (path != shown) {
        StopPlaying();
    }
    preview_->ClearPicture();
    ui_->NextButton->setEnabled(false);
    bankGaps_.PictureChanged();
    middleC_->PictureChanged();
    if (LoadBitmap(engine_, path, OutputOption(engine_.options))) {
        // A file read now is the one a later change is compared with (the same path is not read
        // again: a change not yet reloaded stays pending).
        if (path != shown) {
            watcher_->Loaded(FromUtf8(path));
        }
        shownPath_ = path;
        // Another picture takes what is remembered of it before any page shows it.
        sounds_->PictureOpened();
        SelectRememberedBank();
        ShowPreviewPicture(path == shown);
        ui_->NextButton->setEnabled(true);
    } else {
        shownPath_.clear();
        transport_->SetColumns(0);
        watcher_->Watch();
    }
    ShowPlayState();
}

void TPtnWizard::ShowPreviewPicture(bool samePicture) {
    const Bitmap& picture = *engine_.state.Picture;
    if (!samePicture) {
        pixelCountsKnown_ = false;
        previewStatus_->SetText(QString());
        transport_->Seek(0);
    }
    preview_->SetPicture(picture);
    transport_->SetColumns(picture.Width());
    preview_->SetPlayhead(transport_->Column());
    watcher_->Watch();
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

std::optional<QString> TPtnWizard::AskOutputPath(Res title) {
    const auto [directory, name] = SplitDirectoryAndName(engine_.state.OutputPath);
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = FromUtf8(engine_.texts[title]);
    // The Muse data file first, then the same notes as a MIDI file, as sound and as sheet music,
    // then the rest: every kind that Finish can write.
    request.filters = QtFilters(SaveDialogFilter(engine_.texts));
    request.defaultSuffix = QStringLiteral("mus");
    request.directory = FromUtf8(directory);
    request.fileName = FromUtf8(name);
    return dialogs_(this, request);
}

void TPtnWizard::BrowsMusPathButtonClick() {
    const std::optional<QString> chosen = AskOutputPath(Res::resmuspathsavedialogtitle);
    if (chosen) {
        // The save dialog has asked before choosing an existing file.
        confirmedPath_ = *chosen;
        ui_->MusPathEdit->setText(*chosen);
    }
}

void TPtnWizard::MusPathEditChange() {
    engine_.state.OutputPath = ToUtf8(ui_->MusPathEdit->text());
    outputLines_->ShowKind(engine_.state.OutputPath);
    ui_->NextButton->setEnabled(!engine_.state.OutputPath.empty());
    sounds_->ShowCommandLine();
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
    bankGaps_.PictureChanged();
    middleC_->PictureChanged();
    LoadBitmap(engine_, ToUtf8(files.first()), OutputOption(engine_.options));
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
            if (watched == CurrentPage() && ShowsPicture(CurrentPage())) {
                LayoutPage(CurrentPage());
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
        case Qt::Key_Space:
            // Reaches the window only from controls that do not use Space themselves (a focused
            // button or check box presses itself, an edit types it).
            if (!event->isAutoRepeat() && ui_->PlayButton->isEnabled() &&
                ShowsPicture(CurrentPage())) {
                PlayButtonClick();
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

bool TPtnWizard::ShowsPicture(const QWidget* page) const {
    return page == ui_->BitmapPathPage || page == ui_->TransparentColorPage ||
           page == ui_->OffsetPage || page == ui_->MusPathPage;
}

void TPtnWizard::PlacePreview() {
    QWidget* page = CurrentPage();
    QWidget* panel = ui_->PreviewPanel;
    if (!ShowsPicture(page)) {
        panel->hide();
        return;
    }
    if (panel->parentWidget() != page) {
        panel->setParent(page);
        // Keyboard order: the page's own controls, then the picture and Play.
        QWidget* before = page == ui_->BitmapPathPage         ? ui_->BrowsBitmapPathButton
                          : page == ui_->TransparentColorPage ? ui_->TransparentColorListBox
                          : page == ui_->OffsetPage ? static_cast<QWidget*>(middleC_->Button())
                                                    : ui_->BrowsMusPathButton;
        QWidget::setTabOrder(before, panel);
        QWidget::setTabOrder(panel, ui_->PlayButton);
        if (page == ui_->MusPathPage) {
            QWidget::setTabOrder(ui_->PlayButton, ui_->MusMemo);
        }
    }
    // A click on the colour page picks the silent colour; elsewhere it moves the playhead.
    preview_->SetClickPicksPixel(page == ui_->TransparentColorPage);
    // The colour page shows the silent colour's pixels as see-through; other pages show them.
    if (page != ui_->TransparentColorPage) {
        ui_->PreviewImage->SetSilentColour(kSeeThrough);
    }
    ui_->PreviewImage->setToolTip(FromUtf8(
        engine_.texts[page == ui_->TransparentColorPage ? Res::restransparentcolorpreviewhint
                                                        : Res::respreviewplayhint]));
    LayoutPage(page);
    panel->show();
}

void TPtnWizard::LayoutPage(QWidget* page) {
    // The controls above keep their place; the preview and the page's list or text share the rest.
    constexpr int kMargin = 16;
    constexpr int kGap = 8;
    const int width = page->width() - 2 * kMargin - 2;
    int bottom = page->height() - kGap;
    QWidget* panel = ui_->PreviewPanel;
    if (page == ui_->BitmapPathPage) {
        panel->setGeometry(kMargin, 96, width, bottom - 96);
    } else if (page == ui_->TransparentColorPage) {
        // The line on the silent colour of 17, when there is one, between the list and the
        // picture; the list gives up a row for it.
        auto* note = page->findChild<QLabel*>(QStringLiteral("SilentColorNoteLabel"),
                                              Qt::FindDirectChildrenOnly);
        const int noteHeight =
            note != nullptr && !note->isHidden() ? note->heightForWidth(width) + kGap : 0;
        const int list = std::max(noteHeight > 0 ? 56 : 72, (bottom - 48 - noteHeight) * 2 / 5);
        ui_->TransparentColorListBox->setGeometry(kMargin, 48, width, list);
        int top = 48 + list + kGap;
        if (noteHeight > 0) {
            note->setGeometry(kMargin, top, width, noteHeight - kGap);
            top += noteHeight;
        }
        panel->setGeometry(kMargin, top, width, bottom - top);
    } else if (page == ui_->OffsetPage) {
        // The lines on the notes take the height their text needs, two lines at least, so that
        // the picture does not move with every step of the offset.
        constexpr int kInfoMinHeight = 40;
        QLabel* info = ui_->OffsetInfoLabel;
        info->setGeometry(kMargin, info->y(), width,
                          std::max(kInfoMinHeight, info->heightForWidth(width)));
        const int top = info->geometry().bottom() + kGap;
        panel->setGeometry(kMargin, top, width, bottom - top);
    } else if (page == ui_->MusPathPage) {
        // The command line and its Copy button along the bottom; above them, side by side when
        // the window is wide, the picture and the score, otherwise the picture above the score.
        auto* commandLine = page->findChild<QWidget*>(QStringLiteral("CommandLineEdit"));
        auto* copy = page->findChild<QWidget*>(QStringLiteral("CopyCommandButton"));
        if (commandLine != nullptr && copy != nullptr) {
            const int row = bottom - commandLine->height();
            const int copyWidth = copy->width();
            commandLine->setGeometry(kMargin, row, width - copyWidth - 6, commandLine->height());
            copy->setGeometry(kMargin + width - copyWidth, row, copyWidth, copy->height());
            bottom = row - kGap;
        }
        if (page->width() >= 720) {
            const int half = (width - kGap) / 2;
            panel->setGeometry(kMargin, 96, half, bottom - 96);
            ui_->MusMemo->setGeometry(kMargin + half + kGap, 96, width - half - kGap, bottom - 96);
        } else {
            const int picture = std::max(100, (bottom - 96) * 2 / 5);
            panel->setGeometry(kMargin, 96, width, picture);
            const int top = 96 + picture + kGap;
            ui_->MusMemo->setGeometry(kMargin, top, width, std::max(bottom - top, 40));
        }
    }
}

void TPtnWizard::ShowColourLegend() {
    const ConverterState& state = engine_.state;
    QListWidget* list = ui_->TransparentColorListBox;
    if (!state.Picture || state.BitmapPath.empty()) {
        return;
    }
    if (!pixelCountsKnown_) {
        pixelCounts_ = PalettePixelCounts(*state.Picture, state.Palette, state.PaletteCount);
        pixelCountsKnown_ = true;
    }
    // The colour selected is the silent one: the others take their tracks around it, and the
    // picture shows its pixels as see-through.
    const int silent = list->currentRow();
    ui_->PreviewImage->SetSilentColour(silent >= 0 && silent < state.PaletteCount
                                           ? state.Palette[static_cast<std::size_t>(silent)]
                                           : kSeeThrough);
    const std::array<char, kPaletteCapacity> letters =
        PaletteTrackLetters(state.Palette, state.PaletteCount, list->currentRow());
    for (int i = 0; i < list->count() && i < kPaletteCapacity; ++i) {
        const auto at = static_cast<std::size_t>(i);
        std::string legend;
        if (letters[at] == 0) {
            legend = engine_.texts[Res::reslegendsilent];
        } else if (pixelCounts_[at] == 1) {
            legend = FormatText(engine_.texts[Res::reslegendtrackonenote],
                                {std::string(1, letters[at])});
        } else {
            legend = FormatText(engine_.texts[Res::reslegendtrack],
                                {std::string(1, letters[at]), std::to_string(pixelCounts_[at])});
        }
        list->item(i)->setData(kLegendRole, FromUtf8(legend));
    }
    auto* note = ui_->TransparentColorPage->findChild<QLabel*>(
        QStringLiteral("SilentColorNoteLabel"), Qt::FindDirectChildrenOnly);
    const bool listed = silent >= 0 && silent < kPaletteCapacity;
    const QString text = SilentColourNote(
        state, engine_.texts, silent, listed ? pixelCounts_[static_cast<std::size_t>(silent)] : 0);
    note->setText(text);
    note->setHidden(text.isEmpty());
    if (CurrentPage() == ui_->TransparentColorPage) {
        LayoutPage(ui_->TransparentColorPage);
    }
}

void TPtnWizard::PreviewPixelClick(int x, int y) {
    if (CurrentPage() != ui_->TransparentColorPage || !engine_.state.Picture) {
        return;
    }
    const ConverterState& state = engine_.state;
    const Colour colour = state.Picture->Pixel(x, y);
    for (int i = 0; i < state.PaletteCount && i < kPaletteCapacity; ++i) {
        if (state.Palette[static_cast<std::size_t>(i)] == colour) {
            ui_->TransparentColorListBox->setCurrentRow(i);
            return;
        }
    }
}

void TPtnWizard::ShowOffsetInfo() {
    const ConverterState& state = engine_.state;
    if (!state.Picture || state.BitmapPath.empty() || state.Picture->Height() == 0) {
        ui_->OffsetInfoLabel->clear();
        return;
    }
    // The scale and the tracks' sounds as they will be played, the dialog's last choices
    // included.
    const MusicChoices music = sounds_->ChosenMusic();
    const ScaleKey scale{music.scale, music.tonic};
    const int offset = ui_->OffsetUpDown->value();
    // Rows outside the MIDI keys have no note to name: the line says so and what fits instead.
    if (!RowsFit(scale, state.Picture->Height(), offset)) {
        const int fitting =
            FittingTopOffset(scale, state.Picture->Height(), state.MaxTopOffset, offset);
        ui_->OffsetInfoLabel->setText(FromUtf8(
            fitting < 0 ? FormatText(engine_.texts[Res::reseoutofkeysnofit], {ScaleName(scale)})
                        : FormatText(engine_.texts[Res::reseoutofkeys],
                                     {ScaleName(scale), std::to_string(fitting)})));
        if (CurrentPage() == ui_->OffsetPage) {
            LayoutPage(ui_->OffsetPage);
        }
        return;
    }
    const int topKey = std::clamp(KeyOfStep(scale, Piece::StepOfRow(offset, 0)), 0, 127);
    const int bottomKey =
        std::clamp(KeyOfStep(scale, Piece::StepOfRow(offset, state.Picture->Height() - 1)), 0, 127);
    std::string text =
        FormatText(engine_.texts[Res::resoffsetrows],
                   {ToUtf8(KeyName(topKey)), ToUtf8(FrequencyText(KeyFrequency(topKey))),
                    ToUtf8(KeyName(bottomKey)), ToUtf8(FrequencyText(KeyFrequency(bottomKey)))});
    // Key 108 (C8) is the top of a piano and of most General MIDI players.
    if (topKey > 108) {
        text += '\n' + engine_.texts[Res::resoffsetabovec8];
    }
    const std::string gaps = bankGaps_.Text(engine_.state, music, offset, engine_.texts);
    if (!gaps.empty()) {
        text += '\n' + gaps;
    }
    // Notes that players may not sound: the button that puts them around middle C.
    if (topKey > 108 || !gaps.empty()) {
        const std::string hint = middleC_->Hint(music, offset);
        if (!hint.empty()) {
            text += '\n' + hint;
        }
    }
    ui_->OffsetInfoLabel->setText(FromUtf8(text));
    // The picture below makes room for the lines.
    if (CurrentPage() == ui_->OffsetPage) {
        LayoutPage(ui_->OffsetPage);
    }
}

void TPtnWizard::ExportButtonClick() {
    StopPlaying();
    const std::optional<QString> chosen = AskOutputPath(Res::resexportdialogtitle);
    if (!chosen) {
        return;
    }
    // The same music under the chosen name; the save dialog has asked before replacing a file.
    // The output path of Finish stays as it is.
    const std::string path = ToUtf8(*chosen);
    const bool audio = OutputKindOf(path) == OutputKind::Audio;
    bool written = false;
    if (CanMakeOutput(engine_, path)) {
        if (audio) {
            written = SaveAudioOutput(path);
        } else {
            written = WriteFile(engine_, {path, true, {}});
        }
    }
    if (closeRequested_) {
        close();
        return;
    }
    if (audio) {
        ShowMusPathPage();
    }
    // A failure has said why in a box; what was written is said on the page, for a moment.
    if (written) {
        outputLines_->ShowExported(path);
    }
}

void TPtnWizard::ReloadPicture() {
    ConverterState& state = engine_.state;

    // A file that does not load leaves everything as it was; the preview's status line, not a
    // box, says why.
    std::string error;
    const std::unique_ptr<ConverterState> fresh = ReadPictureAgain(engine_, error);
    if (!fresh) {
        previewStatus_->SetText(FromUtf8(FormatText(engine_.texts[Res::resreloadfailed], {error})));
        emit pictureReloaded(false);
        return;
    }

    // The page's own choices not yet written back, to keep them where they still apply.
    QWidget* page = CurrentPage();
    const int shownOffset = ui_->OffsetUpDown->value();
    const int listRow = ui_->TransparentColorListBox->currentRow();
    const bool listed = listRow >= 0 && listRow < state.PaletteCount;
    const Colour pageSilent = listed ? state.Palette[static_cast<std::size_t>(listRow)] : 0;

    const bool wasPlaying = transport_->Playing();
    StopPlaying();  // the player reads the picture being replaced
    TakeReloadedPicture(state, *fresh);
    bankGaps_.PictureChanged();
    middleC_->PictureChanged();
    previewStatus_->SetText(QString());
    pixelCountsKnown_ = false;
    ShowPreviewPicture(true);
    SetOffsetHint();

    // The page shown follows the new picture.
    if (page == ui_->TransparentColorPage) {
        ShowTransparentColorPage();
        for (int i = 0; i < state.PaletteCount; ++i) {
            if (listed && state.Palette[static_cast<std::size_t>(i)] == pageSilent) {
                ui_->TransparentColorListBox->setCurrentRow(i);
            }
        }
    } else if (page == ui_->OffsetPage) {
        ShowOffsetPage();
        if (shownOffset <= state.MaxTopOffset) {
            ui_->OffsetUpDown->setValue(shownOffset);
        }
    } else if (page == ui_->MusPathPage) {
        // The score is built again for the new picture; the path shown stays.
        ShowProgressPage();
    } else if (page == ui_->UseTransparentColorPage) {
        // 17 colours now need a silent one: the box is ticked and fixed, so that Next cannot leave
        // a colour out without a word. Otherwise the box keeps what the user ticked.
        const bool ticked = ui_->UseTransparentColorCheckBox->isChecked();
        ShowUseTransparentColorPage();
        if (!NeedsTransparentColour(state)) {
            ui_->UseTransparentColorCheckBox->setChecked(ticked);
        }
    } else if (page == ui_->BitmapPathPage) {
        ui_->NextButton->setEnabled(true);
    }
    if (wasPlaying && !closeRequested_) {
        transport_->Play();
    }
    ShowPlayState();
    emit pictureReloaded(true);
}

}  // namespace pictone
