// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Compatibility.h"

#include "core/FileSystemService.h"
#include "core/GameFolders.h"
#include "core/KnownFolders.h"
#include "core/ModLibrary.h"
#include "platform/CaseFold.h"

#include <new>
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

Status checkCompatibility(const FileSystemService& fs, std::string_view firstBase,
                          std::string_view secondBase, std::vector<std::string>& conflicts,
                          const CheckHooks& hooks) {
    conflicts.clear();
    try {
        std::vector<std::string> first;
        if (Status status = listSideFiles(fs, firstBase, false, first); !status) {
            return status;
        }
        if (hooks.firstSideListed) {
            hooks.firstSideListed(first.size());
        }
        std::vector<std::string> second;
        if (Status status = listSideFiles(fs, secondBase, true, second); !status) {
            return status;
        }
        if (hooks.secondSideListed) {
            hooks.secondSideListed();
        }
        conflicts = findConflicts(first, second, hooks.progress);
    } catch (const std::bad_alloc&) {
        conflicts.clear();
        conflicts.shrink_to_fit();
        return Status::failure(std::string(OutOfMemory));
    }
    return Status::success();
}

} // namespace pellor
