/*
 * Fills a drop-down list with the built-in sound, then the banks, then the MIDI ports, and reads
 * the choice back from the data of the current row. A bank row carries its path as the default
 * item data, a port row its name under a role of its own, so at most one of Bank() and MidiPort()
 * is non-empty. Fill() comes first: until it has stored the texts, ListPorts() does nothing. The
 * text a row shows is a shortened copy of its full name, refitted by FitNames() and put back whole
 * while the list is open.
 */
#include "wizard/soundbankchoice.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "platform/textformat.h"

namespace pictone {

namespace {

// QSettings cannot be copied; returning the temporary directly constructs it in the caller.
QSettings Settings() {
    return QSettings(QStringLiteral("pictone"), QStringLiteral("pictone"));
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An item's whole name, of which the list shows as much as fits.
constexpr int kFullNameRole = Qt::UserRole + 1;
// The MIDI port an item stands for; none for built-in and the banks.
constexpr int kMidiPortRole = Qt::UserRole + 2;

// A drop-down list that says when it is about to open and when it closes; open, it shows every
// entry by its whole name.
class OpeningComboBox : public QComboBox {
  public:
    using QComboBox::QComboBox;
    std::function<void()> opening;
    std::function<void()> closed;
    void showPopup() override {
        if (opening) {
            opening();
        }
        // This must follow opening(), which rebuilds the port rows and ends by shortening every
        // name again.
        for (int i = 0; i < count(); ++i) {
            setItemText(i, itemData(i, kFullNameRole).toString());
        }
        QComboBox::showPopup();
    }
    // The visibility is read before the base class closes the list, because afterwards it would be
    // false every time.
    void hidePopup() override {
        // Also called as the list is hidden with its window, open or not.
        const bool open = view()->isVisible();
        QComboBox::hidePopup();
        if (open && closed) {
            closed();
        }
    }
};

}  // namespace

SoundBankChoice::SoundBankChoice(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), list_(new OpeningComboBox(this)) {
    label_->setObjectName(QStringLiteral("SoundBankLabel"));
    list_->setObjectName(QStringLiteral("SoundBankComboBox"));
    label_->setBuddy(list_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    layout->addWidget(list_, 1);
    list_->installEventFilter(this);
    // The cast holds because the constructor created list_ as an OpeningComboBox; the class has no
    // Q_OBJECT, so qobject_cast could not find it.
    static_cast<OpeningComboBox*>(list_)->opening = [this] { ListPorts(); };
    static_cast<OpeningComboBox*>(list_)->closed = [this] { FitNames(); };
    // activated comes from the user's choice and not from setCurrentIndex(), so Fill() and
    // Select() store nothing. Both keys are written each time: choosing a port empties the
    // remembered bank, and choosing a bank empties the remembered port.
    connect(list_, &QComboBox::activated, this, [this] {
        Settings().setValue(QLatin1String(kSoundBankSetting), FromUtf8(Bank()));
        Settings().setValue(QLatin1String(kMidiPortSetting), FromUtf8(MidiPort()));
        emit bankChanged();
    });
}

void SoundBankChoice::Fill(const std::vector<std::string>& banks, const std::string& chosen,
                           const ResStrs& texts) {
    label_->setText(FromUtf8(texts[Res::ressoundbanklabelcaption]));
    list_->setToolTip(FromUtf8(texts[Res::ressoundbankcomboboxhint]));
    list_->clear();
    list_->addItem(FromUtf8(texts[Res::resbuiltinsound]), QString());
    for (const std::string& bank : banks) {
        const QString path = FromUtf8(bank);
        list_->addItem(QFileInfo(path).fileName(), path);
        list_->setItemData(list_->count() - 1, path, Qt::ToolTipRole);
    }
    // A bank named by the caller is added when missing: "/a/b.sf2" becomes a row "b.sf2". A
    // remembered bank that is gone is not added; findData() then gives -1 and max() turns that
    // into row 0, built-in.
    QString wanted = FromUtf8(chosen);
    if (wanted.isEmpty()) {
        wanted = Settings().value(QLatin1String(kSoundBankSetting)).toString();
    } else if (list_->findData(wanted) < 0) {
        list_->addItem(QFileInfo(wanted).fileName(), wanted);
        list_->setItemData(list_->count() - 1, wanted, Qt::ToolTipRole);
    }
    list_->setCurrentIndex(std::max(0, list_->findData(wanted)));
    // The full names are saved before anything is shortened, since FitNames() works from them and
    // not from the text shown.
    for (int i = 0; i < list_->count(); ++i) {
        list_->setItemData(i, list_->itemText(i), kFullNameRole);
    }
    // Only the address is kept, and ListPorts() reads through it at each opening, so texts must
    // outlive its use by this widget.
    texts_ = &texts;
    ListPorts();
    // The port chosen last time, when no bank was named and the port is still there.
    if (chosen.empty()) {
        SelectPort(Settings().value(QLatin1String(kMidiPortSetting)).toString().toStdString());
    }
    FitNames();
}

void SoundBankChoice::SetPortFinder(std::function<MidiPorts()> find) {
    findPorts_ = std::move(find);
    ListPorts();
}

void SoundBankChoice::ListPorts() {
    if (texts_ == nullptr) {
        return;
    }
    // The choice is read before the rows go, as removing the current row moves the selection
    // elsewhere.
    const std::string chosen = MidiPort();
    // Counting down keeps the indexes still to be visited valid when a row is removed.
    for (int i = list_->count() - 1; i >= 0; --i) {
        if (!list_->itemData(i, kMidiPortRole).toString().isEmpty()) {
            list_->removeItem(i);
        }
    }
    const MidiPorts found = findPorts_();
    const ResStrs& texts = *texts_;
    QString hint = FromUtf8(texts[Res::ressoundbankcomboboxhint]);
    std::vector<std::string> ports;
    const bool reached = found.sequencer || found.jack;
    if (reached) {
        ports.push_back(kOwnMidiPort);
    }
    hint += QLatin1Char(' ') +
            FromUtf8(texts[reached ? Res::resmidiportshint : Res::resnomidiportshint]);
    ports.insert(ports.end(), found.names.begin(), found.names.end());
    list_->setToolTip(hint);
    for (const std::string& port : ports) {
        const QString name = FromUtf8(FormatText(texts[Res::resmidiportentry], {port}));
        // The default data stays empty, which makes Bank() return an empty path while a port is
        // chosen.
        list_->addItem(name, QString());
        const int at = list_->count() - 1;
        list_->setItemData(at, FromUtf8(port), kMidiPortRole);
        list_->setItemData(at, name, kFullNameRole);
        list_->setItemData(
            at, port == kOwnMidiPort ? FromUtf8(texts[Res::resownmidiporthint]) : FromUtf8(port),
            Qt::ToolTipRole);
    }
    // A port chosen before that is gone stays chosen: playing into it says what became of it.
    if (!chosen.empty() && !SelectPort(chosen)) {
        const QString name = FromUtf8(FormatText(texts[Res::resmidiportentry], {chosen}));
        list_->addItem(name, QString());
        list_->setItemData(list_->count() - 1, FromUtf8(chosen), kMidiPortRole);
        list_->setItemData(list_->count() - 1, name, kFullNameRole);
        list_->setCurrentIndex(list_->count() - 1);
    }
    FitNames();
}

// Answers false and leaves the selection alone when port is empty or not listed, so in Fill() the
// bank selected just before then stands.
bool SoundBankChoice::SelectPort(const std::string& port) {
    if (port.empty()) {
        return false;
    }
    const int index = list_->findData(FromUtf8(port), kMidiPortRole);
    if (index < 0) {
        return false;
    }
    list_->setCurrentIndex(index);
    return true;
}

std::string SoundBankChoice::MidiPort() const {
    return list_->currentData(kMidiPortRole).toString().toStdString();
}

// Asks the style how wide the text field is inside the frame and arrow, keeps 2 pixels back, and
// cuts each full name to that width. Starting from the full name lets a name grow again when the
// list widens.
void SoundBankChoice::FitNames() {
    // A long file name keeps its start and its end; the tooltip has the whole path or port.
    QStyleOptionComboBox option;
    option.initFrom(list_);
    option.frame = list_->hasFrame();
    option.subControls = QStyle::SC_All;
    const int room =
        list_->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list_)
            .width() -
        2;
    const QFontMetrics metrics(list_->font());
    for (int i = 0; i < list_->count(); ++i) {
        const QString name = list_->itemData(i, kFullNameRole).toString();
        // A port's name starts with its program's: that part stays.
        const bool port = !list_->itemData(i, kMidiPortRole).toString().isEmpty();
        list_->setItemText(i, metrics.elidedText(name, port ? Qt::ElideRight : Qt::ElideMiddle,
                                                 std::max(room, 0)));
    }
}

// The event is passed on, so the list still handles its own resize.
bool SoundBankChoice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::Resize) {
        FitNames();
    }
    return QWidget::eventFilter(watched, event);
}

bool SoundBankChoice::Select(const std::string& bank) {
    // Built-in is row 0 because Fill() adds it first; it is not searched for by its empty data,
    // which port rows share.
    const int index = bank.empty() ? 0 : list_->findData(FromUtf8(bank));
    if (index < 0) {
        return false;
    }
    list_->setCurrentIndex(index);
    return true;
}

std::string SoundBankChoice::Bank() const {
    return list_->currentData().toString().toStdString();
}

}  // namespace pictone
