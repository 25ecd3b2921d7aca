// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/InstallOrder.h"

#include "core/FileSystemService.h"
#include "core/FolderNames.h"
#include "core/GameFolders.h"
#include "core/InstallRecord.h"
#include "core/KnownFolders.h"
#include "core/Ledger.h"
#include "core/ModEngine.h"
#include "core/ModLibrary.h"
#include "platform/HostFiles.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <tuple>

namespace fs = std::filesystem;

namespace pellor {
namespace {

// Twenty digits and a line break hold every number; anything longer is not ours.
constexpr std::uint64_t OrderMaxBytes = 32;

} // namespace

std::optional<std::uint64_t> readOrder(const fs::path& backupHost) {
    const auto bytes = host::readFile(backupHost / OrderFileName, OrderMaxBytes);
    if (!bytes || bytes->size() < 2 || bytes->back() != '\n') {
        return std::nullopt;
    }
    const char* first = bytes->data();
    const char* last = first + bytes->size() - 1;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || value == 0 || value > MaxOrder) {
        return std::nullopt;
    }
    return value;
}

std::string formatOrder(std::uint64_t order) {
    return std::to_string(order) + '\n';
}

namespace {

struct Entry {
    InstalledMod mod;
    fs::file_time_type time{};
    std::size_t listed = 0;
};

// Every installed mod, as listed, with the number its Backup holds.
std::vector<Entry> numberedMods(const FileSystemService& fs, std::string_view pellorDirectory,
                                std::string_view gameDirectory) {
    std::vector<Entry> entries;
    const Ledger ledger = Ledger::read(fs.mapper(), pellorDirectory);
    for (std::string& name : listMods(fs, pellorDirectory)) {
        if (!isInstalled(fs, pellorDirectory, gameDirectory, name, &ledger)) {
            continue;
        }
        Entry e;
        e.listed = entries.size();
        if (const auto backup = fs.mapper().toHost(modFolder(pellorDirectory, name) + "\\Backup")) {
            e.mod.order = readOrder(*backup).value_or(0);
            std::error_code error;
            e.time = fs::last_write_time(*backup, error);
        }
        e.mod.name = std::move(name);
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace

std::vector<InstalledMod> installedInOrder(const FileSystemService& fs,
                                           std::string_view pellorDirectory,
                                           std::string_view gameDirectory) {
    std::vector<Entry> entries = numberedMods(fs, pellorDirectory, gameDirectory);
    // A number two Backups hold (one copied from another) places neither.
    std::vector<std::uint64_t> numbers;
    for (const Entry& e : entries) {
        numbers.push_back(e.mod.order);
    }
    std::sort(numbers.begin(), numbers.end());
    for (Entry& e : entries) {
        const auto [low, high] = std::equal_range(numbers.begin(), numbers.end(), e.mod.order);
        if (high - low > 1) {
            e.mod.order = 0;
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Unnumbered ones (0) first, by their Backup's time; listing order breaks ties.
        const auto timeA = a.mod.order == 0 ? a.time : fs::file_time_type{};
        const auto timeB = b.mod.order == 0 ? b.time : fs::file_time_type{};
        return std::tie(a.mod.order, timeA, a.listed) < std::tie(b.mod.order, timeB, b.listed);
    });
    std::vector<InstalledMod> out;
    out.reserve(entries.size());
    for (Entry& e : entries) {
        out.push_back(std::move(e.mod));
    }
    return out;
}

std::uint64_t nextOrder(const FileSystemService& fs, std::string_view pellorDirectory,
                        std::string_view gameDirectory) {
    // Above every number in use, a shared one too; numbers are read only up
    // to MaxOrder, so this never wraps.
    std::uint64_t largest = 0;
    for (const Entry& e : numberedMods(fs, pellorDirectory, gameDirectory)) {
        largest = std::max(largest, e.mod.order);
    }
    return std::min(largest + 1, MaxOrder);
}

std::vector<std::string> touchedPaths(const FileSystemService& fs, std::string_view pellorDirectory,
                                      std::string_view mod) {
    return backupTouchedPaths(fs, modFolder(pellorDirectory, mod) + "\\Backup");
}

std::vector<std::string> backupTouchedPaths(const FileSystemService& fs,
                                            const std::string& backup) {
    std::vector<std::string> out;
    if (const auto backupHost = fs.mapper().toHost(backup)) {
        if (const RecordRead read = readRecord(*backupHost); read.record) {
            for (const InstallRecord::File& f : read.record->files()) {
                out.push_back(relative(f.entry, f.name));
            }
        }
    }
    const KnownFolderSpellings spellings = knownFolderSpellings(fs, backup);
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        for (const MappedFolder& folder : spellings[i]) {
            std::vector<DirEntry> entries;
            (void)fs.list(folder, "*.*", ListMode::FilesOnly, entries);
            for (const DirEntry& entry : entries) {
                out.push_back(relative(i, entry.name));
            }
        }
    }
    return out;
}

} // namespace pellor
