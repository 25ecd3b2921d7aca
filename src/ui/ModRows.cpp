// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ModRows.h"

#include "ui/Plural.h"

#include <QPainter>
#include <QPixmap>

namespace pellor {

namespace {

// Draws the marks and words the texts that lists of mods show, from the arguments alone and with
// no state kept. The marks are pixmaps, so the GUI application must exist before they are made.
constexpr int MarkSize = 10;

} // namespace

QString noModsFoundText() {
    return QStringLiteral("(No mods found.)");
}

QIcon installedMark() {
    QPixmap mark(MarkSize, MarkSize);
    // A new pixmap's content is undefined until it is filled.
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0x1a, 0x7f, 0x37));
    pen.setWidthF(2.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QPointF tick[] = {{1.5, 5.5}, {4.0, 8.0}, {8.5, 2.0}};
    painter.drawPolyline(tick, 3);
    // Painting must end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(mark);
}

QIcon noMark() {
    QPixmap blank(MarkSize, MarkSize);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

// An installOrder of 0 or less means not installed; above 0 it wins over otherGame. With order 2,
// onTop 1 and covered 3 the last line reads "1 file on top, 3 covered by later installs"; with
// covered 0 that line is left out.
QString modToolTip(const QString& name, int installOrder, const std::optional<QString>& otherGame,
                   int onTop, int covered) {
    QString text = name;
    if (installOrder > 0) {
        text += QStringLiteral("\nInstalled: number %1 in the install order").arg(installOrder);
        if (covered > 0) {
            text += u'\n' + countedNoun(static_cast<std::uint64_t>(onTop), "file", "files") + QStringLiteral(" on top, ") +
                    QString::number(covered) + QStringLiteral(" covered by later installs");
        }
    } else if (otherGame) {
        text += u'\n' + otherGameToolTip(*otherGame);
    }
    return text;
}

QString otherGameRowText(const QString& name) {
    return name + QStringLiteral(" (in another game)");
}

// An empty place still gives a full sentence, naming "another game directory" instead.
QString otherGameToolTip(const QString& where) {
    return QStringLiteral("Installed into ") +
           (where.isEmpty() ? QStringLiteral("another game directory") : where) +
           QStringLiteral(", not into the game directory in use");
}

} // namespace pellor
