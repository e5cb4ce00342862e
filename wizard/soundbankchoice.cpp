#include "wizard/soundbankchoice.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace pictone {

namespace {

QSettings Settings() {
    return QSettings(QStringLiteral("pictone"), QStringLiteral("pictone"));
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An item's whole name, of which the list shows as much as fits.
constexpr int kFullNameRole = Qt::UserRole + 1;

}  // namespace

SoundBankChoice::SoundBankChoice(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), list_(new QComboBox(this)) {
    label_->setObjectName(QStringLiteral("SoundBankLabel"));
    list_->setObjectName(QStringLiteral("SoundBankComboBox"));
    label_->setBuddy(list_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    layout->addWidget(list_, 1);
    list_->installEventFilter(this);
    connect(list_, &QComboBox::activated, this, [this] {
        Settings().setValue(QLatin1String(kSoundBankSetting), FromUtf8(Bank()));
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
    QString wanted = FromUtf8(chosen);
    if (wanted.isEmpty()) {
        wanted = Settings().value(QLatin1String(kSoundBankSetting)).toString();
    } else if (list_->findData(wanted) < 0) {
        list_->addItem(QFileInfo(wanted).fileName(), wanted);
        list_->setItemData(list_->count() - 1, wanted, Qt::ToolTipRole);
    }
    list_->setCurrentIndex(std::max(0, list_->findData(wanted)));
    for (int i = 0; i < list_->count(); ++i) {
        list_->setItemData(i, list_->itemText(i), kFullNameRole);
    }
    FitNames();
}

void SoundBankChoice::FitNames() {
    // A long file name keeps its start and its end; the tooltip has the whole path.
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
        list_->setItemText(i, metrics.elidedText(name, Qt::ElideMiddle, std::max(room, 0)));
    }
}

bool SoundBankChoice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::Resize) {
        FitNames();
    }
    return QWidget::eventFilter(watched, event);
}

bool SoundBankChoice::Select(const std::string& bank) {
    const int index = list_->findData(FromUtf8(bank));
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
