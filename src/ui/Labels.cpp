// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Labels.h"

#include "ui/Appearance.h"
#include "ui/Captions.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

namespace pellor {

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, QRect place) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

namespace {

// The 24 points were drawn for one screen and one font: at 96 DPI the
// panel's second line was cut off, and on Windows, with its own fonts, the
// analyzer's third. Where the wrapped text does not fit the box at that
// size, the font gets smaller until it does.
void fitFontToBox(QLabel* label) {
    QFont font = label->font();
    const auto fits = [&] {
        const QRect needed =
            QFontMetrics(font).boundingRect(QRect(0, 0, label->width(), 1 << 20),
                                            Qt::AlignHCenter | Qt::TextWordWrap, label->text());
        return needed.width() <= label->width() && needed.height() <= label->height();
    };
    for (int pixels = QFontInfo(font).pixelSize(); pixels > 8 && !fits();) {
        font.setPixelSize(--pixels);
    }
    label->setFont(font);
}

} // namespace

QLabel* makeInvalidPictureLabel(QWidget* parent, const QString& caption, QRect place) {
    auto* label = makeLabel(parent, QStringLiteral("lblInvalidPic"), caption, place);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFont(invalidPictureFont());
    fitFontToBox(label);
    label->hide();
    return label;
}

ModInfoLabels makeModInfoLabels(QWidget* parent, QPoint topLeft) {
    const auto at = [topLeft](int dy, int width, int height) {
        return QRect(topLeft.x(), topLeft.y() + dy, width, height);
    };
    ModInfoLabels l{};
    l.makerCaption = makeLabel(parent, QStringLiteral("lblModMaker"),
                               QStringLiteral("Maker(s) of current mod:"), at(0, 116, 13));
    l.makerValue = makeLabel(parent, QStringLiteral("lblModsMaker"), {}, at(12, 185, 13));
    l.descriptionCaption = makeLabel(parent, QStringLiteral("lblModDescription"),
                                     QStringLiteral("Description:"), at(36, 81, 13));
    l.descriptionValue =
        makeLabel(parent, QStringLiteral("lblModsDescription"), {}, at(48, 189, 53));
    l.otherHeadingValue =
        makeLabel(parent, QStringLiteral("lblModsOtherHeading"), {}, at(108, 189, 13));
    l.otherValue = makeLabel(parent, QStringLiteral("lblModsOther"), {}, at(120, 189, 65));
    l.versionCaption = makeLabel(parent, QStringLiteral("lblModVersion"),
                                 QStringLiteral("Version:"), at(196, 81, 13));
    l.versionValue = makeLabel(parent, QStringLiteral("lblModsVersion"), {}, at(208, 185, 13));
    for (QLabel* value :
         {l.makerValue, l.descriptionValue, l.otherHeadingValue, l.otherValue, l.versionValue}) {
        value->setWordWrap(true);
        breakLongWordsWhereFull(value);
    }
    setMnemonicCaption(l.otherHeadingValue, QStringLiteral("Comments:"));
    return l;
}

} // namespace pellor
