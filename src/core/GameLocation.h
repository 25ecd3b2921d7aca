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

// The program file that tells the game's folder from any other.
inline constexpr std::string_view GameProgramName = "Armada2.exe";

// Whether the folder (a Windows text, or a host path starting with "/")
// holds the game: a regular file Armada2.exe in any letter case, as Wine
// would find it. A folder without it is no game to install into.
bool holdsGame(const FileSystemService& fs, std::string_view directory);

// The game folder of a prefix as a host path: its INSTALLPATH in the
// prefix's registry when that names a folder holding the game, else the
// default game folder when it holds it; empty when neither does (the
// prefix does not hold the game).
std::filesystem::path gameFolderIn(const std::filesystem::path& prefix);

// The registry's game directory as paths are built on it. Windows drops the
// dots and blanks that end a path, so "C:\Games\A2 " is the folder
// "C:\Games\A2"; a path built below the text must lose them too, or
// "C:\Games\A2 \odf" names a folder beside the game. A folder whose own
// name ends so keeps its text.
std::string gameDirectoryText(const FileSystemService& fs, std::string text);

} // namespace pellor
