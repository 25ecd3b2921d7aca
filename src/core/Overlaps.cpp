// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Overlaps.h"

#include "core/Compatibility.h"
#include "core/FileSystemService.h"
#include "core/InstallOrder.h"
#include "core/ModLibrary.h"
#include "platform/CaseFold.h"

#include <unordered_map>
#include <unordered_set>

namespace pellor {

namespace {

// Files above this size are not read to be compared: they count as
// different, which at worst makes the question mention one file too many.
constexpr std::uint64_t CompareLimit = 64ull << 20;

// Each folded path with the position (in install order) of the last mod
// that touched it.
std::unordered_map<std::string, std::size_t> topOwners(const FileSystemService& fs,
                                                       std::string_view pellorDirectory,
                                                       const std::vector<InstalledMod>& mods,
                                                       std::string_view except) {
    std::unordered_map<std::string, std::size_t> owner;
    for (std::size_t i = 0; i < mods.size(); ++i) {
        if (mods[i].name == except) {
            continue;
        }
        for (const std::string& path : touchedPaths(fs, pellorDirectory, mods[i].name)) {
            owner[foldedKey(path)] = i;
        }
    }
    return owner;
}

bool sameBytes(const FileSystemService& fs, const std::string& a, const std::string& b) {
    const auto first = fs.readFile(a, CompareLimit);
    if (!first) {
        return false;
    }
    const auto second = fs.readFile(b, CompareLimit);
    return second && *first == *second;
}

Overlap fromPositions(const std::vector<InstalledMod>& mods, std::size_t files,
                      const std::vector<bool>& concerned) {
    Overlap o;
    o.files = files;
    for (std::size_t i = 0; i < mods.size(); ++i) {
        if (concerned[i]) {
            o.mods.push_back(mods[i].name);
        }
    }
    return o;
}

} // namespace

Overlap replacedByInstall(const FileSystemService& fs, std::string_view pellorDirectory,
                          std::string_view gameDirectory, std::string_view mod) {
    const std::vector<InstalledMod> mods = installedInOrder(fs, pellorDirectory, gameDirectory);
    if (mods.empty()) {
        return {};
    }
    const auto owner = topOwners(fs, pellorDirectory, mods, mod);
    std::vector<std::string> files;
    const std::string base = modFolder(pellorDirectory, mod);
    if (!listSideFiles(fs, base, true, files).ok()) {
        return {};
    }
    std::vector<bool> concerned(mods.size(), false);
    std::size_t count = 0;
    std::unordered_set<std::string> seen;
    for (const std::string& rel : files) {
        const std::string key = foldedKey(rel);
        const auto found = owner.find(key);
        if (found == owner.end() || !seen.insert(key).second) {
            continue;
        }
        if (sameBytes(fs, base + "\\" + rel, std::string(gameDirectory) + "\\" + rel)) {
            continue;
        }
        ++count;
        concerned[found->second] = true;
    }
    return fromPositions(mods, count, concerned);
}

Overlap coveredByLater(const FileSystemService& fs, std::string_view pellorDirectory,
                       std::string_view gameDirectory, std::string_view mod) {
    const std::vector<InstalledMod> mods = installedInOrder(fs, pellorDirectory, gameDirectory);
    std::size_t self = mods.size();
    for (std::size_t i = 0; i < mods.size(); ++i) {
        if (mods[i].name == mod) {
            self = i;
        }
    }
    if (self == mods.size()) {
        return {};
    }
    // The nearest later mod that touched each path keeps it.
    std::unordered_map<std::string, std::size_t> nearest;
    for (std::size_t i = mods.size(); i-- > self + 1;) {
        for (const std::string& path : touchedPaths(fs, pellorDirectory, mods[i].name)) {
            nearest[foldedKey(path)] = i;
        }
    }
    std::vector<bool> concerned(mods.size(), false);
    std::size_t count = 0;
    std::unordered_set<std::string> seen;
    for (const std::string& path : touchedPaths(fs, pellorDirectory, mod)) {
        const std::string key = foldedKey(path);
        const auto found = nearest.find(key);
        if (found != nearest.end() && seen.insert(key).second) {
            ++count;
            concerned[found->second] = true;
        }
    }
    return fromPositions(mods, count, concerned);
}

std::vector<ModStanding> installedStanding(const FileSystemService& fs,
                                           std::string_view pellorDirectory,
                                           std::string_view gameDirectory) {
    const std::vector<InstalledMod> mods = installedInOrder(fs, pellorDirectory, gameDirectory);
    std::vector<ModStanding> standing(mods.size());
    std::unordered_set<std::string> later; // paths touched by the mods walked so far
    for (std::size_t i = mods.size(); i-- > 0;) {
        standing[i].name = mods[i].name;
        std::unordered_set<std::string> own;
        for (const std::string& path : touchedPaths(fs, pellorDirectory, mods[i].name)) {
            std::string key = foldedKey(path);
            if (!own.insert(key).second) {
                continue;
            }
            ++(later.contains(key) ? standing[i].covered : standing[i].onTop);
        }
        later.merge(own);
    }
    return standing;
}

std::vector<std::string> installedAmong(const FileSystemService& fs,
                                        std::string_view pellorDirectory,
                                        std::string_view gameDirectory,
                                        const std::vector<std::string>& listed) {
    const std::unordered_set<std::string> names(listed.begin(), listed.end());
    std::vector<std::string> out;
    for (InstalledMod& m : installedInOrder(fs, pellorDirectory, gameDirectory)) {
        if (names.contains(m.name)) {
            out.push_back(std::move(m.name));
        }
    }
    return out;
}

} // namespace pellor
