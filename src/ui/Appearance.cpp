// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Appearance.h"

#include <QDir>

// The resources of a static library are registered by hand, from outside any
// namespace.
static void initPellorResources() {
    Q_INIT_RESOURCE(pellor);
}

namespace pellor {

QFont applicationFont() {
    QFont font(QStringLiteral("Nimbus Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    return font;
}

QFont invalidPictureFont() {
    QFont font = applicationFont();
    font.setPointSize(24);
    font.setBold(true);
    return font;
}

QIcon programIcon() {
    static const bool registered = [] {
        initPellorResources();
        return true;
    }();
    (void)registered;
#ifdef PELLOR_ICON_PNGS
    // Drawn from the SVG at build time, one picture a size, for a Qt
    // without an SVG reader.
    QIcon icon;
    const QDir icons(QStringLiteral(":/pellor/icons"));
    for (const QString& png : icons.entryList(QDir::Files)) {
        icon.addFile(icons.filePath(png));
    }
    return icon;
#else
    return QIcon(QStringLiteral(":/pellor/pellor.svg"));
#endif
}

} // namespace pellor
