/*
 * Builds the scale, key, sound and command line controls on the wizard's pages and keeps each
 * picture's choices in step with the conversion state. FollowPicture is the hub: it notices that
 * the state's picture path has changed, loads what is remembered and lays the command line's
 * choices over it. Sounds are held by colour in sounds_ and turned into the state's per-track
 * choices late, after OrderNoteColours has settled which colour has which track. Methods that read
 * or save a picture's choices therefore call FollowPicture first, and Remember writes the result
 * back to the settings.
 */
#include "wizard/soundsettings.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QVariant>
#include <utility>

#include "app/commandlinetext.h"
#include "engine/bitmaploader.h"
#include "music/scale.h"
#include "wizard/doubleclickopen.h"
#include "wizard/picturesettings.h"
#include "wizard/voicedialog.h"

namespace pictone {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Places a control at its design geometry with the edges it keeps to (none: the window lays it
// out itself).
template <typename T>
T* Place(T* control, const char* name, QRect geometry, const char* anchors) {
    // The object name is also how sound-screenshots finds these controls with findChild, so a
    // renamed control has to be renamed there too.
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    if (anchors != nullptr) {
        control->setProperty("anchors", QString::fromLatin1(anchors));
    }
    return control;
}

// The position in this array is the tonic number itself: "D" is item 2, and ReadNotePage stores 2
// in Music.tonic. Reordering the names would change the meaning of tonics already remembered.
constexpr std::array<const char*, 12> kKeyNames = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                   "F#", "G",  "Ab", "A",  "Bb", "B"};

}  // namespace

// The window is this object's QObject parent and each control is a child of its page, so Qt
// deletes them all and there is no cleanup here.
SoundSettings::SoundSettings(QWidget* window, const AppContext& engine, const Pages& pages)
    : QObject(window),
      window_(window),
      engine_(engine),
      settings_(QStringLiteral("pictone"), QStringLiteral("pictone")) {
    const ResStrs& texts = engine_.texts;
    ConverterState& state = engine_.state;

    // The command line's choices, by the colours of the tracks they name.
    commandPicture_ = state.BitmapPath;
    // Copied before FollowPicture first writes to state.Music; later this is the one record of the
    // scale and key the run began with.
    commandMusic_ = state.Music;
    if (!commandPicture_.empty()) {
        // Track t belongs to NoteColours[t], so the order must be settled before a track's choice
        // can be filed under its colour.
        OrderNoteColours(state);
        for (int t = 0; t < state.NoteColourCount; ++t) {
            const TrackChoice& choice = state.Music.tracks[static_cast<std::size_t>(t)];
            // Default choices are left out. FollowPicture copies every entry over the remembered
            // sounds, so a stored default would wipe out the sound remembered for that colour.
            if (choice != TrackChoice{}) {
                commandSounds_.colours[state.NoteColours[static_cast<std::size_t>(t)]] = choice;
            }
        }
        commandSounds_.scaleChosen = engine_.options.HasScaleOption;
        commandSounds_.scale = state.Music.scale;
        commandSounds_.tonic = state.Music.tonic;
    }

    // The note page: the note type's list makes room for the scale and the key beside it.
    pages.noteTypeBox->setGeometry(16, 48, 170, 26);
    pages.noteTypeBox->setProperty("anchors", QStringLiteral("top,left"));
    auto* scaleLabel = Place(new QLabel(FromUtf8(texts[Res::resscalelabelcaption]), pages.notePage),
                             "ScaleLabel", QRect(196, 16, 120, 17), "");
    scaleLabel->adjustSize();
    scaleBox_ = Place(new QComboBox(pages.notePage), "ScaleComboBox", QRect(196, 48, 112, 26),
                      "top,left,right");
    // Items follow the order of Scales(), since the box's index is used directly as Music.scale.
    for (const ScaleDef& scale : Scales()) {
        scaleBox_->addItem(
            QString::fromLatin1(scale.name.data(), static_cast<qsizetype>(scale.name.size())));
    }
    scaleBox_->setToolTip(FromUtf8(texts[Res::resscalecomboboxhint]));
    keyBox_ =
        Place(new QComboBox(pages.notePage), "KeyComboBox", QRect(314, 48, 68, 26), "top,right");
    for (const char* key : kKeyNames) {
        keyBox_->addItem(QString::fromLatin1(key));
    }
    keyBox_->setToolTip(FromUtf8(texts[Res::reskeycomboboxhint]));
    auto* noteSound =
        Place(new QPushButton(FromUtf8(texts[Res::ressoundbuttoncaption]), pages.notePage),
              "NoteSoundButton", QRect(262, 98, 120, 30), "top,right");
    QWidget::setTabOrder(pages.noteTypeBox, scaleBox_);
    QWidget::setTabOrder(scaleBox_, keyBox_);
    // Connected after both boxes are filled, because adding the first item to an empty box already
    // changes its index and would emit scaleChanged.
    for (QComboBox* box : {scaleBox_, keyBox_}) {
        connect(box, &QComboBox::currentIndexChanged, this, &SoundSettings::scaleChanged);
    }

    // The colour page: the sound of the colour selected, or of one double-clicked.
    auto* colourSound =
        Place(new QPushButton(FromUtf8(texts[Res::ressoundbuttoncaption]), pages.colourPage),
              "ColorSoundButton", QRect(262, 8, 120, 30), "top,right");
    QListWidget* list = pages.colourList;
    const auto openSelected = [this, list] {
        // The current row is -1 when the list has none, and then the button does nothing. Each
        // item must carry its colour as an unsigned number under Qt::UserRole.
        const int row = list->currentRow();
        if (row >= 0) {
            OpenVoiceDialog(static_cast<Colour>(list->item(row)->data(Qt::UserRole).toUInt()));
        }
    };
    connect(colourSound, &QPushButton::clicked, this, openSelected);
    // A double click opens the colour's sound and leaves the silent colour as it was.
    new DoubleClickOpen(list, [this](QListWidgetItem* item) {
        OpenVoiceDialog(static_cast<Colour>(item->data(Qt::UserRole).toUInt()));
    });
    connect(noteSound, &QPushButton::clicked, this, [this] {
        // Ordered afresh, as the silent colour may have changed since. If no colour makes notes,
        // the dialog opens on the first palette colour; with an empty palette OpenVoiceDialog
        // returns without showing it.
        OrderNoteColours(engine_.state);
        OpenVoiceDialog(engine_.state.NoteColourCount > 0 ? engine_.state.NoteColours[0]
                                                          : engine_.state.Palette[0]);
    });
    // Tab goes from the key to the note page's Sound button, and from the colours to theirs.
    QWidget::setTabOrder(keyBox_, noteSound);
    QWidget::setTabOrder(list, colourSound);
    for (QPushButton* button : {noteSound, colourSound}) {
        // In a QDialog push buttons are auto-default and Enter can press the focused one; this
        // keeps Enter for the window's own default button.
        button->setAutoDefault(false);
        button->setToolTip(FromUtf8(texts[Res::ressoundbuttonhint]));
    }

    // The last page: the command line and Copy along its bottom, where the window's layout of the
    // page puts them.
    commandLine_ =
        Place(new QLineEdit(pages.lastPage), "CommandLineEdit", QRect(16, 204, 286, 26), nullptr);
    commandLine_->setReadOnly(true);
    commandLine_->setToolTip(FromUtf8(texts[Res::rescommandlineedithint]));
    auto* copy = Place(new QPushButton(FromUtf8(texts[Res::rescopybuttoncaption]), pages.lastPage),
                       "CopyCommandButton", QRect(308, 204, 74, 26), nullptr);
    copy->setAutoDefault(false);
    copy->setToolTip(FromUtf8(texts[Res::rescopybuttonhint]));
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(commandLine_->text()); });
    QWidget::setTabOrder(pages.scoreView, commandLine_);
    QWidget::setTabOrder(commandLine_, copy);
}

QString SoundSettings::ProgramName() {
    // Canonical paths resolve symbolic links, so a link on the search path that leads to this
    // program still counts as "pictone". If another program of that name is found first, the full
    // path is given so that the copied line runs this one.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString found = QStandardPaths::findExecutable(QStringLiteral("pictone"));
    if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() == self) {
        return QStringLiteral("pictone");
    }
    return self;
}

void SoundSettings::FollowPicture() {
    ConverterState& state = engine_.state;
    // Opening the same path again reloads nothing, so sounds_ and the state keep their current
    // values.
    if (state.BitmapPath == picture_) {
        return;
    }
    picture_ = state.BitmapPath;
    sounds_ = picture_.empty() ? PictureSounds{} : LoadPictureSounds(settings_, picture_);
    // Drops a bank that was remembered for the previous picture but never taken.
    rememberedBank_.reset();
    if (!picture_.empty()) {
        const PictureSettings remembered = LoadPictureSettings(settings_, picture_);
        ApplyPictureSettings(remembered, engine_.options, state);
        if (!engine_.options.HasSoundBankOption) {
            rememberedBank_ = remembered.soundBank;
        }
    }
    if (!picture_.empty() && picture_ == commandPicture_) {
        // The command line's sounds come before those remembered: they name its tracks.
        for (const auto& [colour, choice] : commandSounds_.colours) {
            // Merged colour by colour: if two colours are remembered and the command line names
            // one, the other keeps its remembered sound.
            sounds_.colours[colour] = choice;
        }
    }
    // The command line's scale comes first for every picture of the run.
    if (engine_.options.HasScaleOption) {
        sounds_.scaleChosen = true;
        sounds_.scale = commandMusic_.scale;
        sounds_.tonic = commandMusic_.tonic;
    }
    // A picture without a scale of its own plays in the command line's.
    state.Music.scale = sounds_.scaleChosen ? sounds_.scale : commandMusic_.scale;
    state.Music.tonic = sounds_.scaleChosen ? sounds_.tonic : commandMusic_.tonic;
}

void SoundSettings::PictureOpened() {
    FollowPicture();
}

std::optional<std::string> SoundSettings::TakeRememberedBank() {
    FollowPicture();
    // Emptied as it is handed over, so a second call for the same picture gives nothing and cannot
    // undo a bank the user has chosen since.
    return std::exchange(rememberedBank_, std::nullopt);
}

void SoundSettings::Remember() {
    // The path is the key the choices are saved under, so without a picture there is nothing to
    // save.
    if (!picture_.empty()) {
        SavePictureSounds(settings_, picture_, sounds_);
        SavePictureSettings(settings_, picture_, PictureSettingsOf(engine_.state));
    }
}

void SoundSettings::RememberSettings() {
    // Must come before Remember, or the state of a newly loaded picture would be saved under the
    // previous picture's path.
    FollowPicture();
    Remember();
}

ScaleKey SoundSettings::ShownScale() const {
    // An index of -1, a box with nothing selected, is read as the first scale or key.
    return ScaleKey{std::max(0, scaleBox_->currentIndex()), std::max(0, keyBox_->currentIndex())};
}

void SoundSettings::FillNotePage() {
    FollowPicture();
    // Setting a different index emits scaleChanged here as well, so its listeners also hear of
    // changes the user did not make.
    scaleBox_->setCurrentIndex(engine_.state.Music.scale);
    keyBox_->setCurrentIndex(engine_.state.Music.tonic);
}

void SoundSettings::ReadNotePage() {
    FollowPicture();
    ConverterState& state = engine_.state;
    state.Music.scale = scaleBox_->currentIndex();
    state.Music.tonic = keyBox_->currentIndex();
    // TracksOfColours matches sounds to tracks, so the colours are ordered first.
    OrderNoteColours(state);
    state.Music.tracks = TracksOfColours(state, sounds_.colours);
    // Leaving by Next counts as choosing, even with the boxes untouched: from now on the picture
    // has its own scale.
    sounds_.scaleChosen = true;
    sounds_.scale = state.Music.scale;
    sounds_.tonic = state.Music.tonic;
    Remember();
}

MusicChoices SoundSettings::ChosenMusic() {
    FollowPicture();
    ConverterState& state = engine_.state;
    OrderNoteColours(state);
    // Works on a copy, so a preview can use the dialog's latest sounds while the state's tracks
    // wait for ReadNotePage.
    MusicChoices music = state.Music;
    music.tracks = TracksOfColours(state, sounds_.colours);
    return music;
}

bool SoundSettings::PlaysDrums(Colour colour) {
    FollowPicture();
    // Looked up with find, because operator[] would add an entry for the colour, which Remember
    // would then save.
    const auto found = sounds_.colours.find(colour);
    return found != sounds_.colours.end() && found->second.drums;
}

void SoundSettings::ShowCommandLine() {
    const ConverterState& state = engine_.state;
    if (state.OutputPath.empty() || state.BitmapPath.empty()) {
        // Cleared so that Copy cannot hand out the line of earlier settings.
        commandLine_->clear();
        return;
    }
    commandLine_->setText(
        FromUtf8(ShellCommand(ProgramName().toStdString(), EquivalentArguments(state))));
    // Setting the text leaves the cursor at its end; moving it back shows a long line from the
    // program's name.
    commandLine_->setCursorPosition(0);
}

void SoundSettings::OpenVoiceDialog(Colour colour) {
    FollowPicture();
    ConverterState& state = engine_.state;
    if (state.PaletteCount <= 0) {
        return;
    }
    // The colours by their tracks' letters, then the silent one.
    OrderNoteColours(state);
    std::vector<VoiceDialog::ColourItem> items;
    for (int t = 0; t < state.NoteColourCount; ++t) {
        const Colour c = state.NoteColours[static_cast<std::size_t>(t)];
        items.push_back({c, QString(QLatin1Char(TrackLetters[static_cast<std::size_t>(t)])) +
                                QStringLiteral("  ") + ColourText(c)});
    }
    for (int i = 0; i < state.PaletteCount && i < kPaletteCapacity; ++i) {
        const Colour c = state.Palette[static_cast<std::size_t>(i)];
        // Palette colours not yet in the list have no track and get a dash for a letter. With
        // three colours of which two make notes, the third is added here.
        const bool listed =
            std::any_of(items.begin(), items.end(),
                        [c](const VoiceDialog::ColourItem& item) { return item.colour == c; });
        if (!listed) {
            items.push_back({c, QStringLiteral("–  ") + ColourText(c)});
        }
    }
    VoiceDialog dialog(window_, engine_.texts, std::move(items), sounds_.colours, colour);
    if (dialog.exec() == QDialog::Accepted) {
        // Reached on acceptance alone, so cancelling stores nothing. The state's tracks are not
        // updated here; listeners to soundsChanged get the new sounds through ChosenMusic.
        sounds_.colours = dialog.Choices();
        Remember();
        emit soundsChanged();
    }
}

}  // namespace pictone
