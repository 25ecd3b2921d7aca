// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileSystemService.h"

#include <string>
#include <string_view>

namespace pellor {

// The text of the batch file that starts the game from its directory under
// Wine's cmd: it changes into the directory by its 8.3 short path when that
// leads back to the directory, else (a sibling whose short name collides
// comes first) by its long path, quoted, with "CD /D".
std::string launchBatchText(const FileSystemService& files, std::string_view gameDirectory);

} // namespace pellor
