#include "wizard/soundbankchoice.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>

namespace pictone {

namespace {

QSettings Settings() {
    return QSettings(QStringLiteral("pictone"), QStringLiteral("pictone"));
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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
