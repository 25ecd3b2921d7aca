// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Compatibility.h"

#include "core/FileSystemService.h"
#include "core/FolderFiles.h"
#include "core/GameFolders.h"
#include "core/KnownFolders.h"
#include "core/ModLibrary.h"
#include "platform/CaseFold.h"

#include <new>
#include <unordered_map>
#include <unordered_set>

namespace pellor {

std::optional<SelectionProblem> checkSelection(std::string_view first, std::string_view second) {
    if (first.empty() && second.empty()) {
        return SelectionProblem{"Please select two mods.", "Select two mods"};
    }
    if (first == second) {
        return SelectionProblem{"Please select two different mods.", "Same mod"};
    }
    if (first.empty()) {
        return SelectionProblem{"Please select a mod in the first box.", "Select a mod"};
    }
    if (second.empty()) {
        return SelectionProblem{"Please select a mod in the second box.", "Select a mod"};
    }
    return std::nullopt;
}

std::string checkFailureMessage(std::string_view reason) {
    if (reason == OutOfMemory) {
        return "Error: " + std::string(reason) +
               ". Please select two smaller mods or put the larger mod in the second box.";
    }
    return "Error: " + std::string(reason) + ".";
}

std::string sideBase(std::string_view side, std::string_view gameDirectory,
                     std::string_view pellorDirectory) {
    if (side == GameSide) {
        return std::string(gameDirectory);
    }
    return modFolder(pellorDirectory, side);
}

Status listSideFiles(const FileSystemService& fs, std::string_view base, bool skipOwnFiles,
                     std::vector<std::string>& files) {
    files.clear();
    const KnownFolderSpellings spellings = knownFolderSpellings(fs, base);
    std::vector<DirEntry> entries;
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        const std::string_view folder = gameFolders()[i];
        for (const std::string& spelling : spellings[i]) {
            if (Status status = fs.list(spelling + "\\*", ListMode::FilesOnly, entries); !status) {
                return status;
            }
            for (const DirEntry& entry : entries) {
                if (skipOwnFiles && (entry.name == "ModInfo.txt" || entry.name == "ModPic.bmp")) {
                    continue;
                }
                std::string relative;
                relative.reserve(folder.size() + entry.name.size());
                relative.append(folder).append(entry.name);
                files.push_back(std::move(relative));
            }
        }
    }
    return Status::success();
}

std::vector<std::string>
findConflicts(const std::vector<std::string>& first, const std::vector<std::string>& second,
              const std::function<void(std::size_t, std::size_t)>& progress) {
    // Names that differ in letter case alone are one game file: each goes
    // into the result once, as the first side spells it.
    std::unordered_set<std::string> others;
    others.reserve(second.size());
    for (const std::string& name : second) {
        others.insert(foldedKey(name));
    }
    std::unordered_set<std::string> reported;
    std::vector<std::string> conflicts;
    for (std::size_t k = 0; k < first.size(); ++k) {
        std::string key = foldedKey(first[k]);
        if (others.contains(key) && reported.insert(std::move(key)).second) {
            conflicts.push_back(first[k]);
        }
        if (progress) {
            progress(k + 1, first.size());
        }
    }
    return conflicts;
}

namespace {

// One folder of a side: a spelling of a known folder, read by name alone.
struct SideFolder {
    std::size_t known = 0;
    FolderFiles files;
};

Status readSide(const FileSystemService& fs, std::string_view base,
                std::vector<SideFolder>& folders) {
    const KnownFolderSpellings spellings = knownFolderSpellings(fs, base);
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        for (const std::string& spelling : spellings[i]) {
            SideFolder& folder = folders.emplace_back();
            folder.known = i;
            if (Status status = fs.listFiles(spelling, folder.files); !status) {
                return status;
            }
        }
    }
    return Status::success();
}

std::string relativeKey(std::size_t known, std::string_view name) {
    std::string relative;
    relative.reserve(gameFolders()[known].size() + name.size());
    relative.append(gameFolders()[known]).append(name);
    return foldedKey(relative);
}

// The names of the second side that stand for one game file, and whether
// any of them is listed (asked only when the first side has that file too).
struct OtherNames {
    struct Name {
        const FolderFiles* folder = nullptr;
        const DirEntry* entry = nullptr;
    };
    std::vector<Name> names;
    int visible = -1;

    bool anyVisible() {
        if (visible < 0) {
            visible = 0;
            for (std::size_t i = 0; visible == 0 && i < names.size(); ++i) {
                visible = names[i].folder->isHidden(*names[i].entry) ? 0 : 1;
            }
        }
        return visible != 0;
    }
};

} // namespace

// Both sides are read by name alone and matched by folded name; attributes
// are read only for names on both sides, and only what is reported is
// sorted. The result is the one listSideFiles and findConflicts give.
Status checkCompatibility(const FileSystemService& fs, std::string_view firstBase,
                          std::string_view secondBase, std::vector<std::string>& conflicts,
                          const CheckHooks& hooks) {
    conflicts.clear();
    try {
        std::vector<SideFolder> first;
        if (Status status = readSide(fs, firstBase, first); !status) {
            return status;
        }
        std::size_t firstNames = 0;
        for (const SideFolder& folder : first) {
            firstNames += folder.files.entries().size();
        }
        if (hooks.firstSideListed) {
            hooks.firstSideListed(firstNames);
        }
        std::vector<SideFolder> second;
        if (Status status = readSide(fs, secondBase, second); !status) {
            return status;
        }
        std::unordered_map<std::string, OtherNames> others;
        for (const SideFolder& folder : second) {
            for (const DirEntry& entry : folder.files.entries()) {
                if (entry.name == "ModInfo.txt" || entry.name == "ModPic.bmp") {
                    continue;
                }
                others[relativeKey(folder.known, entry.name)].names.push_back(
                    {&folder.files, &entry});
            }
        }
        if (hooks.secondSideListed) {
            hooks.secondSideListed();
        }

        // Names that differ in letter case alone are one game file: each
        // goes into the result once, as the first side spells it.
        std::unordered_set<std::string> reported;
        std::size_t k = 0;
        for (const SideFolder& folder : first) {
            std::vector<DirEntry> shared;
            for (const DirEntry& entry : folder.files.entries()) {
                if (others.contains(relativeKey(folder.known, entry.name))) {
                    shared.push_back(entry);
                }
                if (hooks.progress) {
                    hooks.progress(++k, firstNames);
                }
            }
            sortAsWine(shared);
            for (const DirEntry& entry : shared) {
                std::string key = relativeKey(folder.known, entry.name);
                if (reported.contains(key) || folder.files.isHidden(entry) ||
                    !others.find(key)->second.anyVisible()) {
                    continue;
                }
                reported.insert(std::move(key));
                conflicts.push_back(std::string(gameFolders()[folder.known]) + entry.name);
            }
        }
    } catch (const std::bad_alloc&) {
        conflicts.clear();
        conflicts.shrink_to_fit();
        return Status::failure(std::string(OutOfMemory));
    }
    return Status::success();
}

} // namespace pellor
