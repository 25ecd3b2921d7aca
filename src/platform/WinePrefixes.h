// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Wine prefixes a player's launchers made, found by reading what each
// launcher writes (never by running it), and the one prefix Pellor uses.
namespace pellor {

// One prefix a launcher keeps.
struct FoundPrefix {
    // "Wine" (~/.wine), "Lutris", "Heroic", "Bottles", "PlayOnLinux" or "Steam".
    std::string launcher;
    // The prefix folder, the one holding drive_c.
    std::filesystem::path prefix;
    // Host path of the game folder; empty when the prefix does not hold the game.
    std::filesystem::path gameFolder;
    // The Wine the launcher starts the prefix with, when it records one that
    // exists as a file; empty otherwise.
    std::filesystem::path wineBinary;
    // The game folder the launcher's own record names for the prefix (Heroic's
    // installed.json, the folder of Lutris's "game: exe:"), which may lie
    // outside it; empty when it names none. Not checked: see gameFolder.
    std::filesystem::path recordedGame{};
    // What the launcher sets when it starts the game: its environment
    // ("NAME=value", Lutris's "system: env:", Heroic's environment options)
    // and its DLL overrides (Lutris's "wine: overrides:", as a
    // WINEDLLOVERRIDES value). Empty when it records none.
    std::vector<std::string> gameEnvironment{};
    std::string dllOverrides{};
    // Where gameFolder was found, as gameFolderOf numbers it (core's
    // gameSourceOf reads it); meaningless when the prefix does not hold the game.
    int gameSource = 0;
};

// A prefix's game folder as gameFolderOf finds it: the host path (empty when
// the prefix does not hold the game) and where it was found, a number only
// the caller reads.
struct FoundGame {
    std::filesystem::path folder;
    int source = 0;
};

// The game folder in a prefix and where it was found. Platform knows nothing
// of the game: the caller passes core's discoveredGame (core/GameLocation.h).
// `recorded` is the game folder the launcher records for the prefix, if any.
using GameFolderOf = std::function<FoundGame(const std::filesystem::path& prefix,
                                             const std::filesystem::path& recorded)>;

// Every prefix the common launchers keep under this home folder (their
// Flatpak data folders included), each once (the first launcher that names a
// folder wins), in a stable order, each with its game folder as gameFolderOf
// gives it. Missing, unreadable or malformed launcher files are skipped.
std::vector<FoundPrefix> discoverPrefixes(const std::filesystem::path& home,
                                          const GameFolderOf& gameFolderOf);

// Where the prefix came from.
enum class PrefixSource { Option, Environment, Remembered, Discovered, Default };

struct PrefixChoice {
    std::filesystem::path prefix;
    PrefixSource source = PrefixSource::Default;
    std::filesystem::path wineBinary; // the launcher's Wine for this prefix, when known
};

// The prefix to use, in this order: the --prefix option (made absolute);
// WINEPREFIX (when absolute); the remembered one (while it is a folder); the
// one discovered prefix that holds the game, when exactly one does;
// <home>/.wine. The Wine binary is taken from the discovered prefix of the
// same folder, whatever the source. The remembered prefix is asked for only
// when the choice comes to it: reading it may cost what nothing else does.
using RememberedPrefixRead = std::function<std::optional<std::filesystem::path>()>;
PrefixChoice choosePrefix(const std::optional<std::filesystem::path>& option,
                          const char* winePrefixVariable, const RememberedPrefixRead& remembered,
                          const std::vector<FoundPrefix>& found, const std::filesystem::path& home);
inline PrefixChoice choosePrefix(const std::optional<std::filesystem::path>& option,
                                 const char* winePrefixVariable,
                                 const std::optional<std::filesystem::path>& remembered,
                                 const std::vector<FoundPrefix>& found,
                                 const std::filesystem::path& home) {
    return choosePrefix(
        option, winePrefixVariable, [&] { return remembered; }, found, home);
}

// $HOME, or the password database's home folder.
std::filesystem::path homeFolder();

// Whether the host keeps the game in Wine prefixes. Not on Windows, where the
// game, its registry and Pellor are the system's own: no prefix is chosen or
// found there, and an option naming one means nothing.
#ifdef _WIN32
inline constexpr bool HostHasWinePrefixes = false;
#else
inline constexpr bool HostHasWinePrefixes = true;
#endif

// Pellor's own directory as a Windows text, the one whose "mods" folder holds
// the library: in a Wine prefix the fixed one its start-up makes
// (wineDefault); on Windows the folder of the running program.
std::string pellorDirectoryText(std::string_view wineDefault);

} // namespace pellor
