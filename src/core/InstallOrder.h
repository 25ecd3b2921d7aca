// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

class FileSystemService;

// Where an install stands among the installs: its sequence number, kept in
// Backup as ASCII decimal and a line break. It is written with the install
// record, before the staging folder becomes Backup, so that a Backup never
// appears without it; an install that extends a kept Backup keeps its number.
inline constexpr std::string_view OrderFileName = ".pellor-order";
// The largest number read as one: far above any real count of installs, so
// that one more never wraps.
inline constexpr std::uint64_t MaxOrder = 1'000'000'000'000'000;

struct InstalledMod {
    std::string name;        // the mod folder's name as listed
    std::uint64_t order = 0; // its install's sequence number; 0: made before orders were recorded
};

// Every installed mod (isInstalled), oldest install first. A Backup without
// a number, or with one another installed mod's Backup holds too, counts as
// below every numbered one; those among themselves go by their Backup
// folder's modification time.
std::vector<InstalledMod> installedInOrder(const FileSystemService& fs,
                                           std::string_view pellorDirectory,
                                           std::string_view gameDirectory);

// The game files an install of the mod touched, as paths relative to the game
// directory in the game's spelling of the known folder ("odf\ships\a.odf"):
// the files its record says it added and those it saved in Backup.
std::vector<std::string> touchedPaths(const FileSystemService& fs, std::string_view pellorDirectory,
                                      std::string_view mod);

// The same for a Backup given by its Windows path.
std::vector<std::string> backupTouchedPaths(const FileSystemService& fs, const std::string& backup);

// The number kept in a Backup (host path); nothing when it has none or the
// file is no number this program wrote: anything but decimal digits and a
// line break, 0, or a number above MaxOrder. Read bounded and without blocking.
std::optional<std::uint64_t> readOrder(const std::filesystem::path& backupHost);
// The file's bytes for a number.
std::string formatOrder(std::uint64_t order);
// The number the next install takes: one more than the largest an installed
// mod's Backup holds (shared or not), and MaxOrder once that is reached.
std::uint64_t nextOrder(const FileSystemService& fs, std::string_view pellorDirectory,
                        std::string_view gameDirectory);

} // namespace pellor
