// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellor {

class FileSystemService;

// Pellor's own program directory; its "mods" folder holds the library.
inline constexpr std::string_view DefaultPellorDirectory = "C:\\Program Files\\Activision\\Pellor";
// Where the game records its directory.
inline constexpr std::string_view GameRegistryKey =
    "Software\\Activision\\Star Trek Armada II\\v1.0";
inline constexpr std::string_view GameRegistryValue = "INSTALLPATH";

// A name starting with "." is hidden on the host whatever its attributes
// say, and the mods folder's listing never shows it: Pellor gives no new
// mod such a name, since it could list it nowhere once made (nor as
// installed, nor uninstall it with the others).
bool isHiddenName(std::string_view name);

std::string modsFolder(std::string_view pellorDirectory);
// The empty text, which names no path, when the mod name is not one name
// Windows could hold: no text built on it may leave the mods folder.
std::string modFolder(std::string_view pellorDirectory, std::string_view modName);

// Makes the mods folder when it is missing (one level only) and gives it the
// exact name "mods" when it is stored in other letter case. Failures are
// ignored: the library then simply lists nothing.
void prepareModsFolder(FileSystemService& fs, std::string_view pellorDirectory);

// The mods: every folder the mods folder lists, in listing order. A folder
// whose name no path text could name is not a mod; skipped gets its reason.
std::vector<std::string> listMods(const FileSystemService& fs, std::string_view pellorDirectory,
                                  std::vector<std::string>* skipped = nullptr);

} // namespace pellor
