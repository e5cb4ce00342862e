// Finds the texts a window shows cut off: every visible label, button, check box, combo box item
// and list item under a widget is measured with its own font and compared with the room its
// widget has (clipped by the widgets around it), wrapped where the widget wraps. Each finding
// names the text and the widget.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QWidget>
#include <climits>

namespace pictone::test {

// The part of `widget` (in its own coordinates) that its ancestors up to `top` leave visible.
inline QRect VisibleRect(const QWidget* widget, const QWidget* top) {
    QRect visible = widget->rect();
    QPoint offset(0, 0);  // of the ancestor below, in widget's coordinates
    for (const QWidget* w = widget; w != top && w->parentWidget() != nullptr;
         w = w->parentWidget()) {
        offset -= w->pos();
        visible &= w->parentWidget()->rect().translated(offset);
    }
    return visible;
}

// The size a plain or rich text takes in `font`: wrapped at `wrapWidth` when it is positive.
inline QSize TextSize(const QString& text, const QFont& font, bool rich, int wrapWidth, int flags) {
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (wrapWidth > 0) {
            document.setTextWidth(wrapWidth);
        }
        return QSize(static_cast<int>(document.idealWidth() + 0.999),
                     static_cast<int>(document.size().height() + 0.999));
    }
    const QFontMetrics metrics(font);
    if (wrapWidth <= 0) {
        return metrics.size(flags, text);
    }
    return metrics.boundingRect(QRect(0, 0, wrapWidth, INT_MAX / 4), flags, text).size();
}

class TextFit {
  public:
    // Measures everything visible under `root`; `context` (such as the language and the page)
    // starts every finding.
    void Check(QWidget* root, const QString& context) {
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(root->window()) || !widget->isVisible()) {
                continue;
            }
            const QString where = context + QStringLiteral(": ") + Describe(widget);
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                CheckLabel(label, root, where);
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                CheckButton(button, root, where);
            } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                CheckCombo(combo, root, where);
            } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
                CheckItems(view, root, where);
            }
        }
    }

    const QStringList& Findings() const { return findings_; }
    // The number of texts measured.
    int Measured() const { return measured_; }

  private:
    static QString Describe(const QWidget* widget) {
        return QStringLiteral("%1 %2 (%3x%4)")
            .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
            .arg(widget->width())
            .arg(widget->height());
    }

    void Report(const QString& where, const QString& text, QSize needed, QSize room) {
        findings_ << QStringLiteral("%1: \"%2\" needs %3x%4, has %5x%6")
                         .arg(where, text)
                         .arg(needed.width())
                         .arg(needed.height())
                         .arg(room.width())
                         .arg(room.height());
    }

    // A text needing `needed` drawn into `area` of `widget`, as far as it is visible.
    void Compare(QWidget* widget, QWidget* root, QRect area, QSize needed, const QString& text,
                 const QString& where) {
        ++measured_;
        const QRect visible = area & VisibleRect(widget, root);
        if (needed.width() > visible.width() || needed.height() > visible.height()) {
            Report(where, text, needed, visible.size());
        }
    }

    void CheckLabel(QLabel* label, QWidget* root, const QString& where) {
        const QString text = label->text();
        if (text.isEmpty()) {
            return;
        }
        const int margin = label->margin();
        const QRect area = label->contentsRect().adjusted(margin, margin, -margin, -margin);
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        int flags = Qt::TextShowMnemonic;
        if (label->wordWrap()) {
            flags |= Qt::TextWordWrap;
        }
        const QSize needed =
            TextSize(text, label->font(), rich, label->wordWrap() ? area.width() : 0, flags);
        Compare(label, root, area, needed, text, where);
        // A control beside the label must not stand over its text.
        const QRect drawn =
            QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed, area)
                .translated(label->pos());
        for (QObject* object : label->parentWidget()->children()) {
            auto* sibling = qobject_cast<QWidget*>(object);
            if (sibling != nullptr && sibling != label && sibling->isVisible() &&
                !sibling->isWindow() && sibling->geometry().intersects(drawn)) {
                findings_ << QStringLiteral("%1: \"%2\" runs under %3")
                                 .arg(where, text, Describe(sibling));
            }
        }
    }

    void CheckButton(QAbstractButton* button, QWidget* root, const QString& where) {
        const QString text = button->text();
        if (text.isEmpty()) {
            return;
        }
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(button) != nullptr) {
            contents = QStyle::SE_CheckBoxContents;
        } else if (auto* push = qobject_cast<QPushButton*>(button)) {
            if (push->autoDefault()) {
                option.features |= QStyleOptionButton::AutoDefaultButton;
            }
            if (push->isDefault()) {
                option.features |= QStyleOptionButton::DefaultButton;
            }
        }
        const QRect area = button->style()->subElementRect(contents, &option, button);
        QSize needed = TextSize(text, button->font(), false, 0, Qt::TextShowMnemonic);
        if (!option.icon.isNull()) {
            needed.rwidth() += option.iconSize.width() + 4;
        }
        Compare(button, root, area, needed, text, where);
    }

    void CheckCombo(QComboBox* combo, QWidget* root, const QString& where) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.subControls = QStyle::SC_All;
        // The current item is drawn one pixel in from each side of the edit field.
        const QRect area =
            combo->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                .adjusted(1, 0, -1, 0);
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            QSize needed = TextSize(text, combo->font(), false, 0, 0);
            if (!combo->itemIcon(i).isNull()) {
                needed.rwidth() += combo->iconSize().width() + 4;
            }
            Compare(combo, root, area, needed, text, where);
        }
    }

    void CheckItems(QAbstractItemView* view, QWidget* root, const QString& where) {
        const QAbstractItemModel* model = view->model();
        if (model == nullptr) {
            return;
        }
        QWidget* viewport = view->viewport();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            const QRect item = view->visualRect(index);
            const QSize needed = view->sizeHintForIndex(index);
            ++measured_;
            const int room = (viewport->rect() & VisibleRect(viewport, root)).width() - item.x();
            if (needed.width() > room) {
                Report(where, index.data().toString(), needed, QSize(room, item.height()));
            }
        }
    }

    QStringList findings_;
    int measured_ = 0;
};

}  // namespace pictone::test
