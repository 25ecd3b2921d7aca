// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace pellor {

// Suspends drawing of one window while it is refilled, so the new state
// appears at once. One window at a time: thawWindow releases whichever
// window holds the lock.
void freezeWindow(QWidget* window);
void thawWindow();
QWidget* frozenWindow();

} // namespace pellor
