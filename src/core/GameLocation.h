// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinePrefixes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pellor {

class FileSystemService;

// Where the game's installer puts it when the player keeps the default.
inline constexpr std::string_view DefaultGameDirectory =
    "C:\\Program Files\\Activision\\Star Trek Armada II";

// Where GOG's installer puts it: its own default, and GOG Galaxy's.
inline constexpr std::string_view GogGameDirectories[] = {
    "C:\\GOG Games\\Star Trek Armada II",
    "C:\\Program Files (x86)\\GOG Galaxy\\Games\\Star Trek Armada II",
};

// The program file that tells the game's folder from any other.
inline constexpr std::string_view GameProgramName = "Armada2.exe";

// Whether the folder (a Windows text, or a host path starting with "/")
// holds the game: a regular file Armada2.exe in any letter case, as Wine
// would find it. A folder without it is no game to install into.
bool holdsGame(const FileSystemService& fs, std::string_view directory);

// The game folder a launcher records for a prefix (a host path, which may
// lie outside the prefix) as the game's programs see it: a Windows text
// through the prefix's drives (Z: leads to the whole host under Wine); none
// when the folder does not hold the game or no drive leads there.
std::optional<std::string> recordedGameDirectory(const FileSystemService& fs,
                                                 const std::filesystem::path& recorded);

// Where the game folder in use was found: the window's remembered game,
// pellor-cli's --game, the prefix's registry (INSTALLPATH), the folder the
// prefix's launcher records, or the installer's default folder.
enum class GameSource { Remembered, Option, Registry, Launcher, DefaultFolder };

// A game folder (host path) and where it was found.
struct GameFolder {
    std::filesystem::path folder;
    GameSource source = GameSource::Registry;
};

// The game folder of a prefix and where it was found, looked for as
// gameFolderIn says; none when the prefix does not hold the game.
std::optional<GameFolder> locateGame(const std::filesystem::path& prefix,
                                     const std::filesystem::path& recorded = {});

// locateGame as discovery's GameFolderOf wants it: the source as the number
// gameSourceOf reads back, since platform knows nothing of the game.
FoundGame discoveredGame(const std::filesystem::path& prefix,
                         const std::filesystem::path& recorded);

// Where discovery found a prefix's game; meaningless when it found none.
GameSource gameSourceOf(const FoundPrefix& found);

// The game folder of a prefix as a host path: its INSTALLPATH in the
// prefix's registry when that names a folder holding the game, else the
// folder the prefix's launcher records (`recorded`, see
// recordedGameDirectory), else the retail default game folder, else GOG's,
// the first that holds the game; empty when none does (the prefix does not
// hold the game).
std::filesystem::path gameFolderIn(const std::filesystem::path& prefix,
                                   const std::filesystem::path& recorded = {});

// The registry's game directory as paths are built on it. Windows drops the
// dots and blanks that end a path, so "C:\Games\A2 " is the folder
// "C:\Games\A2"; a path built below the text must lose them too, or
// "C:\Games\A2 \odf" names a folder beside the game. A folder whose own
// name ends so keeps its text.
std::string gameDirectoryText(const FileSystemService& fs, std::string text);

} // namespace pellor
