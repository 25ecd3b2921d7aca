// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string_view>

namespace pellor {

// Where the game's installer puts it when the player keeps the default.
inline constexpr std::string_view DefaultGameDirectory =
    "C:\\Program Files\\Activision\\Star Trek Armada II";

// The game folder of a prefix as a host path: its INSTALLPATH in the
// prefix's registry when that names a folder, else the default game folder
// when it is there; empty when neither is (the prefix does not hold the
// game). A folder counts as start-up counts it: it is listed as a folder.
std::filesystem::path gameFolderIn(const std::filesystem::path& prefix);

} // namespace pellor
