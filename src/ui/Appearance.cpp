// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Appearance.h"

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
    return QIcon(QStringLiteral(":/pellor/pellor.svg"));
}

} // namespace pellor
