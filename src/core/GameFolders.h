// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

namespace pellor {

// The game's 78 known sub-folders (each ending in "\", parents before their
// children) and, last, the empty text for the root. Every walk over a mod or
// the game visits exactly these folders, one level each.
inline constexpr std::size_t GameFolderCount = 79;
const std::array<std::string_view, GameFolderCount>& gameFolders();

// The known folder directly above a known sub-folder: the root entry (the
// last) for one at the top, and for the root itself.
std::size_t knownParent(std::size_t entry);
// A known sub-folder's own name, without its parents ("Buttons" for
// "bitmaps\AdmiralsLog\Buttons\"); empty for the root.
std::string_view knownFolderName(std::size_t entry);

} // namespace pellor
