// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QIcon>

namespace pellor {

// The one application font: a plain sans at the pixel size the 13-pixel
// labels were drawn for.
QFont applicationFont();
// The bold 24-point font of the invalid-picture label.
QFont invalidPictureFont();
// The program's own icon.
QIcon programIcon();

} // namespace pellor
