// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Compatibility.h"

#include "core/FileSystemService.h"
#include "core/FolderFiles.h"
#include "core/GameFolders.h"
#include "core/KnownFolders.h"
#include "core/ModLibrary.h"
#include "platform/CaseFold.h"
#include "platform/HostNames.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace pellor {

namespace {

// The mod's own files on the second side: ModInfo.txt in any letter case,
// as install tells it, and ModPic.bmp.
bool isOwnFile(std::string_view name) {
    return equalsIgnoringCase(name, "ModInfo.txt") || name == "ModPic.bmp";
}

} // namespace

std::optional<SelectionProblem> checkSelection(std::string_view first, std::string_view second) {
    if (first.empty() && second.empty()) {
        return SelectionProblem::NoneChosen;
    }
    if (first == second) {
        return SelectionProblem::SameTwice;
    }
    if (first.empty()) {
        return SelectionProblem::FirstMissing;
    }
    if (second.empty()) {
        return SelectionProblem::SecondMissing;
    }
    return std::nullopt;
}

std::string sideBase(bool gameSide, std::string_view mod, std::string_view gameDirectory,
                     std::string_view pellorDirectory) {
    if (gameSide) {
        return std::string(gameDirectory);
    }
    return modFolder(pellorDirectory, mod);
}

Status listSideFiles(const FileSystemService& fs, std::string_view base, bool skipOwnFiles,
                     std::vector<std::string>& files) {
    files.clear();
    const KnownFolderSpellings spellings = knownFolderSpellings(fs, base);
    std::vector<DirEntry> entries;
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        const std::string_view folder = gameFolders()[i];
        for (const MappedFolder& spelling : spellings[i]) {
            if (Status status = fs.list(spelling, "*", ListMode::FilesOnly, entries); !status) {
                return status;
            }
            for (const DirEntry& entry : entries) {
                if ((skipOwnFiles && isOwnFile(entry.name)) || isReservedName(entry.name)) {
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

// Runs work(service, i) for every i below n on a few threads, this one among
// them; each thread has a file-system service of its own, since the mapper
// keeps what it learns of folders and that is not shared between threads.
// The first exception a thread meets (exhausted memory) is thrown here.
template <typename Work>
void forEachOnThreads(const FileSystemService& fs, std::size_t n, Work&& work) {
    const std::size_t threads =
        std::min<std::size_t>({n, std::max(1u, std::thread::hardware_concurrency()), 8});
    std::atomic<std::size_t> next{0};
    std::mutex failed;
    std::exception_ptr failure;
    const auto serve = [&](const FileSystemService& service) {
        try {
            for (std::size_t i = next++; i < n; i = next++) {
                work(service, i);
            }
        } catch (...) {
            next = n;
            const std::lock_guard lock(failed);
            failure = failure ? failure : std::current_exception();
        }
    };
    // The copies are made here, before any thread works with fs.
    std::vector<FileSystemService> services;
    services.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        services.emplace_back(fs.mapper());
    }
    std::vector<std::thread> helpers;
    helpers.reserve(services.size());
    for (const FileSystemService& service : services) {
        try {
            helpers.emplace_back([&serve, &service] { serve(service); });
        } catch (...) {
            break; // fewer threads, the same work
        }
    }
    serve(fs);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// One folder of a side: a spelling of a known folder, read by name alone.
struct SideFolder {
    std::size_t side = 0;
    std::size_t known = 0;
    MappedFolder folder;
    FolderFiles files;
    Status status;
};

// The names of the second side that stand for one game file; it is listed
// when one of them is (asked only when the first side has that file too).
struct OtherNames {
    struct Name {
        const FolderFiles* folder = nullptr;
        const DirEntry* entry = nullptr;
    };
    Name first;
    std::vector<Name> more; // twins in letter case, rare

    void add(const FolderFiles& folder, const DirEntry& entry) {
        (first.entry ? more.emplace_back() : first) = {&folder, &entry};
    }
    bool anyVisible() const {
        if (!first.folder->isHidden(*first.entry)) {
            return true;
        }
        return std::any_of(more.begin(), more.end(),
                           [](const Name& name) { return !name.folder->isHidden(*name.entry); });
    }
};

// What one known folder of the first side shares with the second, each
// game file once, in Wine's order of the first side's spellings and names.
std::vector<std::string> sharedIn(std::size_t known, const std::vector<const SideFolder*>& firsts,
                                  const std::vector<const SideFolder*>& seconds) {
    std::unordered_map<std::string, OtherNames> others;
    for (const SideFolder* folder : seconds) {
        for (const DirEntry& entry : folder->files.entries()) {
            if (!isOwnFile(entry.name) && !isReservedName(entry.name)) {
                others[foldedKey(entry.name)].add(folder->files, entry);
            }
        }
    }
    std::vector<std::string> conflicts;
    if (others.empty()) {
        return conflicts;
    }
    std::unordered_set<std::string> reported;
    std::vector<DirEntry> shared;
    for (const SideFolder* folder : firsts) {
        shared.clear();
        for (const DirEntry& entry : folder->files.entries()) {
            if (others.contains(foldedKey(entry.name))) {
                shared.push_back(entry);
            }
        }
        sortAsWine(shared);
        for (const DirEntry& entry : shared) {
            // Names that differ in letter case alone are one game file: it
            // goes into the result once, as the first side spells it.
            std::string key = foldedKey(entry.name);
            if (reported.contains(key) || folder->files.isHidden(entry)) {
                continue;
            }
            if (others.find(key)->second.anyVisible()) {
                reported.insert(std::move(key));
                conflicts.push_back(std::string(gameFolders()[known]) + entry.name);
            }
        }
    }
    return conflicts;
}

} // namespace

// Both sides are read by name alone and matched by folded name, each known
// folder on its own and several at once; attributes are read only for
// names on both sides, and only what is reported is sorted. The result is
// the one listSideFiles and findConflicts give.
Status checkCompatibility(const FileSystemService& fs, std::string_view firstBase,
                          std::string_view secondBase, std::vector<std::string>& conflicts,
                          const CheckHooks& hooks) {
    conflicts.clear();
    try {
        std::array<KnownFolderSpellings, 2> spellings;
        const std::string_view bases[2] = {firstBase, secondBase};
        forEachOnThreads(fs, 2, [&](const FileSystemService& service, std::size_t side) {
            spellings[side] = knownFolderSpellings(service, bases[side]);
        });
        std::vector<SideFolder> folders;
        for (std::size_t side = 0; side < 2; ++side) {
            for (std::size_t i = 0; i < GameFolderCount; ++i) {
                for (MappedFolder& folder : spellings[side][i]) {
                    folders.push_back({side, i, std::move(folder), {}, {}});
                }
            }
        }
        forEachOnThreads(fs, folders.size(), [&](const FileSystemService& service, std::size_t i) {
            folders[i].status = service.listFiles(folders[i].folder, folders[i].files);
        });
        // A failure is the first one in the order of a walk over both sides.
        std::size_t firstNames = 0;
        std::array<std::array<std::vector<const SideFolder*>, GameFolderCount>, 2> byKnown;
        for (std::size_t side = 0; side < 2; ++side) {
            for (const SideFolder& folder : folders) {
                if (folder.side != side) {
                    continue;
                }
                if (!folder.status) {
                    return folder.status;
                }
                byKnown[side][folder.known].push_back(&folder);
                firstNames += side == 0 ? folder.files.entries().size() : 0;
            }
            if (side == 0 && hooks.firstSideListed) {
                hooks.firstSideListed(firstNames);
            }
        }
        if (hooks.secondSideListed) {
            hooks.secondSideListed();
        }

        std::array<std::vector<std::string>, GameFolderCount> shared;
        forEachOnThreads(fs, GameFolderCount, [&](const FileSystemService&, std::size_t i) {
            shared[i] = sharedIn(i, byKnown[0][i], byKnown[1][i]);
        });
        std::size_t k = 0;
        for (std::size_t i = 0; i < GameFolderCount; ++i) {
            for (std::string& path : shared[i]) {
                conflicts.push_back(std::move(path));
            }
            if (hooks.progress) {
                for (const SideFolder* folder : byKnown[0][i]) {
                    if (!folder->files.entries().empty()) {
                        k += folder->files.entries().size();
                        hooks.progress(k, firstNames);
                    }
                }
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
