// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinePrefixes.h"

#include <filesystem>
#include <vector>

namespace pellor {

// Host folders as a prefix chooser meets them.

// A folder the player picked, or the prefix above it that holds it (the
// drive_c folder or the game folder picked in place of the prefix): the
// nearest folder from it up that holds drive_c; empty when there is none,
// and for a relative path.
std::filesystem::path prefixAtOrAbove(const std::filesystem::path& folder);
// The two paths name one folder: the same text once normalized, or the
// same folder on the disk.
bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b);
// What discovery found of this prefix: the first entry that names it; null
// when no launcher keeps it.
const FoundPrefix* foundPrefixOf(const std::vector<FoundPrefix>& found,
                                 const std::filesystem::path& prefix);

} // namespace pellor
