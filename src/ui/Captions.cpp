// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Captions.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVariant>

#include <vector>

namespace pellor {

namespace {

constexpr const char* CaptionProperty = "pellorCaption";

constexpr const char* LongWordsProperty = "pellorBreaksLongWords";

// One character as shown, and whether a "&" before it underlines it.
struct Shown {
    QChar c;
    bool underlined = false;
};

std::vector<Shown> shownCharacters(const QString& caption) {
    std::vector<Shown> shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        QChar c = caption.at(i);
        bool underlined = false;
        if (c == u'&') {
            if (i + 1 >= caption.size()) {
                break; // a trailing "&" marks nothing and is not shown
            }
            ++i;
            c = caption.at(i);
            underlined = c != u'&';
        }
        shown.push_back({c, underlined});
    }
    return shown;
}

bool breaksLine(QChar c) {
    return c == u' ' || c == u'\n';
}

// A word wider than the whole line breaks where the line is full, as the
// game's labels break it; left to Qt it broke after its first "." or "-",
// and a version 1.0.0.000… showed as "1.". A zero-width space after each
// of its characters lets the line take as much of it as fits.
std::vector<Shown> withLongWordsBroken(const std::vector<Shown>& shown, const QFontMetrics& metrics,
                                       int width) {
    std::vector<Shown> out;
    constexpr QChar BreakHere(0x200B);
    for (std::size_t start = 0; start < shown.size();) {
        if (breaksLine(shown[start].c)) {
            out.push_back(shown[start++]);
            continue;
        }
        std::size_t end = start;
        QString word;
        while (end < shown.size() && !breaksLine(shown[end].c)) {
            word += shown[end++].c;
        }
        const bool tooWide = metrics.horizontalAdvance(word) > width;
        for (std::size_t i = start; i < end; ++i) {
            const QChar c = shown[i].c;
            if (tooWide && i > start && !c.isLowSurrogate() && !c.isMark()) {
                out.push_back({BreakHere, false});
            }
            out.push_back(shown[i]);
        }
        start = end;
    }
    return out;
}

QString toHtml(const std::vector<Shown>& shown) {
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QString text(shown[i].c);
        if (shown[i].c.isHighSurrogate() && i + 1 < shown.size()) {
            text += shown[++i].c;
        }
        html += shown[i].underlined
                    ? QStringLiteral("<u>") + text.toHtmlEscaped() + QStringLiteral("</u>")
                    : text.toHtmlEscaped();
    }
    html += QStringLiteral("</span>");
    return html;
}

} // namespace

QString mnemonicToHtml(const QString& caption) {
    return toHtml(shownCharacters(caption));
}

void breakLongWordsWhereFull(QLabel* label) {
    label->setProperty(LongWordsProperty, true);
}

void setMnemonicCaption(QLabel* label, const QString& caption) {
    label->setProperty(CaptionProperty, caption);
    label->setTextFormat(Qt::RichText);
    if (!label->property(LongWordsProperty).toBool()) {
        label->setText(mnemonicToHtml(caption));
        return;
    }
    label->setText(toHtml(withLongWordsBroken(shownCharacters(caption), label->fontMetrics(),
                                              label->contentsRect().width())));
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
