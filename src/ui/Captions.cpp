// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Captions.h"

#include <QLabel>
#include <QVariant>

namespace pellor {

namespace {

constexpr const char* CaptionProperty = "pellorCaption";

} // namespace

QString mnemonicToHtml(const QString& caption) {
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (qsizetype i = 0; i < caption.size(); ++i) {
        QChar c = caption.at(i);
        if (c == u'&') {
            if (i + 1 >= caption.size()) {
                break; // a trailing "&" marks nothing and is not shown
            }
            ++i;
            c = caption.at(i);
            if (c != u'&') {
                html += QStringLiteral("<u>") + QString(c).toHtmlEscaped() + QStringLiteral("</u>");
                continue;
            }
        }
        html += QString(c).toHtmlEscaped();
    }
    html += QStringLiteral("</span>");
    return html;
}

void setMnemonicCaption(QLabel* label, const QString& caption) {
    label->setProperty(CaptionProperty, caption);
    label->setTextFormat(Qt::RichText);
    label->setText(mnemonicToHtml(caption));
}

QString captionOf(const QLabel* label) {
    const QVariant caption = label->property(CaptionProperty);
    return caption.isValid() ? caption.toString() : label->text();
}

void setLineHeight(QLabel* label, int pixels) {
    const QString html = label->textFormat() == Qt::PlainText
                             ? QStringLiteral("<span style=\"white-space:pre-wrap\">") +
                                   label->text().toHtmlEscaped() + QStringLiteral("</span>")
                             : label->text();
    label->setTextFormat(Qt::RichText);
    label->setText(
        QStringLiteral("<p style=\"margin:0; line-height:%1px; -qt-line-height-type:fixed\">")
            .arg(pixels) +
        html + QStringLiteral("</p>"));
}

} // namespace pellor
