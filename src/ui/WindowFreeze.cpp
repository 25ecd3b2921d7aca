// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowFreeze.h"

#include <QPointer>
#include <QWidget>

namespace pellor {

namespace {

QPointer<QWidget>& lockedWindow() {
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void freezeWindow(QWidget* window) {
    thawWindow();
    if (window) {
        window->setUpdatesEnabled(false);
        lockedWindow() = window;
    }
}

void thawWindow() {
    if (QWidget* window = lockedWindow()) {
        window->setUpdatesEnabled(true);
        window->update();
    }
    lockedWindow() = nullptr;
}

QWidget* frozenWindow() {
    return lockedWindow();
}

} // namespace pellor
