// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pellor {

class FileSystemService;

// Where the game's installer puts it when the player keeps the default.
inline constexpr std::string_view DefaultGameDirectory =
    "C:\\Program Files\\Activision\\Star Trek Armada II";

// The game folder of a prefix as a host path: its INSTALLPATH in the
// prefix's registry when that names a folder, else the default game folder
// when it is there; empty when neither is (the prefix does not hold the
// game). A folder counts as start-up counts it: it is listed as a folder.
std::filesystem::path gameFolderIn(const std::filesystem::path& prefix);

// The registry's game directory as paths are built on it. Windows drops the
// dots and blanks that end a path, so "C:\Games\A2 " is the folder
// "C:\Games\A2"; a path built below the text must lose them too, or
// "C:\Games\A2 \odf" names a folder beside the game. A folder whose own
// name ends so keeps its text.
std::string gameDirectoryText(const FileSystemService& fs, std::string text);

} // namespace pellor
