/*
 * Builds a modal-style form that edits one colour's sound settings at a time against a private map
 * of choices. The widgets hold only the colour shown, so its values move into the map whenever
 * another colour is picked or the result is read. That makes the order matter: the outgoing colour
 * is stored before its index is replaced and the widgets are refilled. A colour set back to the
 * defaults loses its map entry, so the result holds only real choices for the listed colours.
 */
#include "wizard/voicedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <utility>

#include "music/instruments.h"

namespace pictone {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Red sits in the lowest byte, then green, then blue: 0x0080FF gives R:FF G:80 B:00.
QString ColourText(Colour colour) {
    return QString::asprintf("R:%.2X G:%.2X B:%.2X", colour & 0xFF, (colour >> 8) & 0xFF,
                             (colour >> 16) & 0xFF);
}

QIcon ColourSwatch(Colour colour) {
    QPixmap swatch(24, 14);
    swatch.fill(QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                       static_cast<int>((colour >> 16) & 0xFF)));
    QPainter painter(&swatch);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so 23 by 13 puts
    // the frame exactly on the edge of the 24 by 14 swatch.
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
    painter.end();
    QIcon icon;
    // Without its own pixmap for a mode, QIcon lets the style derive one, which could tint the
    // colour of a selected row.
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected}) {
        icon.addPixmap(swatch, mode);
    }
    return icon;
}

VoiceDialog::VoiceDialog(QWidget* parent, const ResStrs& texts, std::vector<ColourItem> colours,
                         std::map<Colour, TrackChoice> choices, Colour shown)
    : QDialog(parent), colours_(std::move(colours)), choices_(std::move(choices)) {
    setObjectName(QStringLiteral("VoiceDialog"));
    setWindowTitle(FromUtf8(texts[Res::resvoicedialogtitle]));

    colourBox_ = new QComboBox(this);
    colourBox_->setObjectName(QStringLiteral("VoiceColorComboBox"));
    colourBox_->setIconSize(QSize(24, 14));
    // Stays 0 when the colour asked for is not in the list.
    int first = 0;
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        colourBox_->addItem(ColourSwatch(colours_[i].colour), colours_[i].text);
        if (colours_[i].colour == shown) {
            first = static_cast<int>(i);
        }
    }

    // Item i + 1 is General MIDI instrument i + 1; item 0 chooses none.
    instrumentBox_ = new QComboBox(this);
    instrumentBox_->setObjectName(QStringLiteral("VoiceInstrumentComboBox"));
    instrumentBox_->addItem(FromUtf8(texts[Res::resvoicenoinstrument]));
    // Starting at 1 after the "none" item makes each list index equal its instrument number. The
    // drum item then lands on 1 + 128 = 129, which must stay equal to kDrumsItem.
    for (int number = 1; number <= 128; ++number) {
        const std::string_view name = InstrumentName(number);
        instrumentBox_->addItem(
            QString::number(number) + QStringLiteral("  ") +
            QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    // The last item plays the drum kit instead of an instrument.
    instrumentBox_->addItem(FromUtf8(texts[Res::resvoicedrums]));
    instrumentBox_->setMaxVisibleItems(16);
    // An instrument can also be typed, by its number or by (a part of) its name; the list offers
    // the instruments whose names contain what is typed.
    instrumentBox_->setEditable(true);
    // Typed text must not become a new item: it would be appended after the drums, and its index
    // would be taken for an instrument number.
    instrumentBox_->setInsertPolicy(QComboBox::NoInsert);
    instrumentBox_->completer()->setFilterMode(Qt::MatchContains);
    instrumentBox_->completer()->setCompletionMode(QCompleter::PopupCompletion);

    // -1 (shown as the default) chooses no volume.
    volumeBox_ = new QSpinBox(this);
    volumeBox_->setObjectName(QStringLiteral("VoiceVolumeSpinBox"));
    volumeBox_->setRange(-1, 127);
    volumeBox_->setSpecialValueText(FromUtf8(texts[Res::resvoicedefaultvolume]));

    muteBox_ = new QCheckBox(FromUtf8(texts[Res::resvoicemutecheckboxcaption]), this);
    muteBox_->setObjectName(QStringLiteral("VoiceMuteCheckBox"));
    holdBox_ = new QCheckBox(FromUtf8(texts[Res::resvoiceholdcheckboxcaption]), this);
    holdBox_->setObjectName(QStringLiteral("VoiceHoldCheckBox"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(FromUtf8(texts[Res::resvoicecolorlabelcaption]), colourBox_);
    form->addRow(FromUtf8(texts[Res::resvoiceinstrumentlabelcaption]), instrumentBox_);
    form->addRow(FromUtf8(texts[Res::resvoicevolumelabelcaption]), volumeBox_);
    form->addRow(QString(), muteBox_);
    form->addRow(QString(), holdBox_);
    form->addRow(buttons);

    // The index is set before the signal is connected, and the widgets are filled by a direct
    // call, because selecting an index that is already current emits nothing.
    colourBox_->setCurrentIndex(first);
    ShowColour(first);
    connect(colourBox_, &QComboBox::currentIndexChanged, this, &VoiceDialog::ShowColour);
}

// Stores the widgets' values under the colour at shown_. Before the first colour is shown shown_
// is -1, so the widgets' initial state is not stored; an empty colour list is caught too.
void VoiceDialog::KeepShown() {
    if (shown_ < 0 || shown_ >= static_cast<int>(colours_.size())) {
        return;
    }
    TrackChoice choice;
    const int instrument = ChosenInstrument();
    choice.drums = instrument == kDrumsItem;
    // The drum item's 129 is not an instrument number, so drums are kept as a flag with program 0.
    choice.program = choice.drums ? 0 : instrument;
    choice.volume = volumeBox_->value();
    choice.mute = muteBox_->isChecked();
    choice.hold = holdBox_->isChecked();
    const Colour colour = colours_[static_cast<std::size_t>(shown_)].colour;
    if (choice == TrackChoice{}) {
        choices_.erase(colour);
    } else {
        choices_[colour] = choice;
    }
}

void VoiceDialog::ShowColour(int index) {
    KeepShown();
    shown_ = index;
    if (index < 0 || index >= static_cast<int>(colours_.size())) {
        return;
    }
    const auto found = choices_.find(colours_[static_cast<std::size_t>(index)].colour);
    const TrackChoice choice = found == choices_.end() ? TrackChoice{} : found->second;
    instrumentBox_->setCurrentIndex(choice.drums ? kDrumsItem : choice.program);
    volumeBox_->setValue(choice.volume);
    muteBox_->setChecked(choice.mute);
    holdBox_->setChecked(choice.hold);
}

// Typing does not move the list's current index, so the text is compared with the current item
// first. With item 5 current and "40" typed, the texts differ and the parsed 40 wins; emptied text
// means no instrument.
int VoiceDialog::ChosenInstrument() const {
    const QString text = instrumentBox_->currentText().trimmed();
    const int index = instrumentBox_->currentIndex();
    if (text == instrumentBox_->itemText(index)) {
        return index;
    }
    if (text.isEmpty()) {
        return 0;
    }
    // Typed: a number 1..128, a name or "drums"; anything else leaves the instrument listed as
    // it was.
    if (text.compare(QStringLiteral("drums"), Qt::CaseInsensitive) == 0) {
        return kDrumsItem;
    }
    const int typed = ParseInstrument(text.toStdString());
    return typed > 0 ? typed : index;
}

// Stores the colour still on show first, since its edits are otherwise kept only on a change of
// colour. The result does not depend on OK or Cancel, so the caller has to check how the dialog
// ended.
std::map<Colour, TrackChoice> VoiceDialog::Choices() {
    KeepShown();
    return choices_;
}

}  // namespace pictone
