// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

class FileSystemService;

// Read-only questions about how the installed mods lie over one another,
// asked before an install or uninstall and by the status listing. Paths are
// compared as the game compares them, without regard to letter case.

struct Overlap {
    std::size_t files = 0;
    std::vector<std::string> mods; // the other mods concerned, oldest install first
};

// The files an install of the mod would put over files installed mods put
// there. A file whose bytes equal the game's present one changes nothing and
// does not count; neither does a file too large to compare without cost.
Overlap replacedByInstall(const FileSystemService& fs, std::string_view pellorDirectory,
                          std::string_view gameDirectory, std::string_view mod);

// The paths of an installed mod that a mod installed after it touched too:
// they keep that mod's files when this one is uninstalled.
Overlap coveredByLater(const FileSystemService& fs, std::string_view pellorDirectory,
                       std::string_view gameDirectory, std::string_view mod);

struct ModStanding {
    std::string name;
    std::size_t onTop = 0;   // its paths no later mod touched
    std::size_t covered = 0; // its paths a later mod touched
};
// Every installed mod, oldest install first, with how its paths stand.
std::vector<ModStanding> installedStanding(const FileSystemService& fs,
                                           std::string_view pellorDirectory,
                                           std::string_view gameDirectory);

// The listed names that are installed, oldest install first.
std::vector<std::string> installedAmong(const FileSystemService& fs,
                                        std::string_view pellorDirectory,
                                        std::string_view gameDirectory,
                                        const std::vector<std::string>& listed);

} // namespace pellor
