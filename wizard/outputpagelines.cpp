/*
 * Lays out and fills two labels that share one row below the path field: the kind of file at the
 * left, the export message in whatever width remains. ShowKind, ShowExported and a resize of the
 * page all pass through Layout, because the kind's text decides where the message starts and how
 * much of the file name fits. exported_ keeps the full path, so ExportedText can shorten the name
 * afresh for each new width.
 */
#include "wizard/outputpagelines.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <algorithm>

#include "formats/outputformats.h"
#include "platform/textformat.h"
#include "wizard/fadingstatus.h"

namespace pictone {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int kMargin = 16;
constexpr int kGap = 12;

}  // namespace

OutputPageLines::OutputPageLines(QWidget* page, QWidget* pathEdit, const ResStrs& texts)
    : QObject(page),
      page_(page),
      pathEdit_(pathEdit),
      texts_(texts),
      kind_(new QLabel(page)),
      status_(new FadingStatus(page)) {
    kind_->setObjectName(QStringLiteral("OutputKindLabel"));
    // A note on the path above, set apart from the captions as a field's hint is.
    QPalette hint = kind_->palette();
    hint.setColor(QPalette::WindowText, hint.color(QPalette::PlaceholderText));
    kind_->setPalette(hint);
    kind_->setToolTip(FromUtf8(texts_[Res::resoutputkindlabelhint]));
    status_->setObjectName(QStringLiteral("ExportStatusLabel"));
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The page's resize events reach eventFilter from here on; the Layout call below gives the
    // labels their first places without waiting for one.
    page_->installEventFilter(this);
    Layout();
}

void OutputPageLines::ShowKind(const std::string& path) {
    // No path, no kind: Finish waits for one.
    kind_->setText(path.empty() ? QString()
                                : FromUtf8(OutputKindName(OutputFormatOf(path), texts_)));
    // A longer or shorter kind moves the left edge of the export line, so both are placed again.
    Layout();
}

void OutputPageLines::ShowExported(const std::string& path) {
    exported_ = FromUtf8(path);
    // Layout comes before Show so that ExportedText measures the status label at its present
    // width.
    Layout();
    status_->Show(ExportedText(), exported_);
}

void OutputPageLines::ClearExported() {
    exported_.clear();
    status_->Clear();
}

bool OutputPageLines::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_ && event->type() == QEvent::Resize) {
        Layout();
    }
    return QObject::eventFilter(watched, event);
}

void OutputPageLines::Layout() {
    // QRect::bottom() is the last row inside the field, so + 4 leaves three pixels free between
    // the two.
    const int top = pathEdit_->geometry().bottom() + 4;
    const int right = page_->width() - kMargin - 2;
    const QFontMetrics metrics(kind_->font());
    const int height = metrics.height() + 2;
    const int kindWidth = std::min(metrics.horizontalAdvance(kind_->text()) + 2, right - kMargin);
    kind_->setGeometry(kMargin, top, kindWidth, height);
    // On a page 400 wide, right is 382; a kind text of 60 pixels gets 62, so the status starts at
    // 90 and is 292 wide. When the kind takes the whole row, the status width stops at 0.
    const int left = kMargin + kindWidth + kGap;
    status_->setGeometry(left, top, std::max(0, right - left), height);
    // A line still showing is fitted again; one that has faded stays empty.
    if (!status_->text().isEmpty()) {
        status_->setText(ExportedText());
    }
}

QString OutputPageLines::ExportedText() const {
    // The file's name, shortened in the middle when the whole line would not fit.
    const QFontMetrics metrics(status_->font());
    const std::string& pattern = texts_[Res::resexportstatus];
    const QString name = QFileInfo(exported_).fileName();
    // The pattern filled with an empty name gives the width of the fixed words. With a label of
    // 292 and words of 90, the name gets 200 pixels; eliding in the middle keeps its beginning and
    // its extension.
    const int around = metrics.horizontalAdvance(FromUtf8(FormatText(pattern, {std::string()})));
    const int room = std::max(0, status_->width() - 2 - around);
    const QString shown = metrics.elidedText(name, Qt::ElideMiddle, room);
    return FromUtf8(FormatText(pattern, {shown.toUtf8().toStdString()}));
}

}  // namespace pictone
