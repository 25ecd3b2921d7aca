// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EngineSteps.h"

#include "core/FailureLog.h"
#include "core/FileSystemService.h"
#include "core/FolderNames.h"
#include "core/KnownFolders.h"
#include "core/Ledger.h"
#include "core/ParallelWork.h"
#include "platform/CaseFold.h"
#include "platform/PathMapper.h"
#include "platform/PathText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unordered_set>

namespace fs = std::filesystem;

namespace pellor {
namespace {

constexpr std::string_view ModInfoName = "ModInfo.txt";

// Backup is the mod's own folder: one that is a link lies elsewhere, and
// nothing is saved into it or restored from it.
std::optional<std::string> linkedBackup(const PathMapper& mapper, const std::string& backup) {
    if (const auto host = mapper.toHost(backup)) {
        if (const auto info = host::fileInfo(*host, false); info && info->isLink) {
            return durable::sourceError(ELOOP, *host);
        }
    }
    return std::nullopt;
}

constexpr std::size_t Chunk = 64 * 1024;

} // namespace

// Opened without blocking, so that a FIFO among the mod's files cannot stall the test.
bool sameBytes(const fs::path& a, const fs::path& b) {
    host::SourceFile fileA;
    host::SourceFile fileB;
    bool same = host::openSource(a, fileA) == 0 && host::openSource(b, fileB) == 0 &&
                fileA.info().st_size == fileB.info().st_size;
    const int fa = fileA.fd();
    const int fb = fileB.fd();
    std::vector<char> ba(same ? Chunk : 0);
    std::vector<char> bb(same ? Chunk : 0);
    // Short reads are possible on either side: compare what both have read.
    std::size_t haveA = 0;
    std::size_t haveB = 0;
    while (same) {
        const auto fill = [](int fd, std::vector<char>& buf, std::size_t& have) {
            while (have < Chunk) {
                std::size_t got = 0;
                if (host::readSome(fd, buf.data() + have, Chunk - have, got) != 0) {
                    return false;
                }
                if (got == 0) {
                    return true;
                }
                have += got;
            }
            return true;
        };
        if (!fill(fa, ba, haveA) || !fill(fb, bb, haveB)) {
            same = false;
            break;
        }
        if (haveA != haveB || std::memcmp(ba.data(), bb.data(), haveA) != 0) {
            same = false;
            break;
        }
        if (haveA < Chunk) {
            break; // both at their end
        }
        haveA = haveB = 0;
    }
    return same;
}

namespace {

// The mod's files, ModInfo.txt aside, that the game holds byte for byte as
// the mod has them; `provided` becomes how many the mod has.
std::vector<ModFile> filesTheGameHolds(const FileSystemService& fs, std::string_view game,
                                       const std::string& modPath, unsigned workers,
                                       std::size_t& provided) {
    std::vector<fs::path> sources;
    std::vector<ModFile> files =
        listModFiles(fs, modPath, GameFolderCount, &sources, nullptr, workers);
    const auto gameHost = fs.mapper().toHost(game);
    const host::Folder gameDir = gameHost ? host::Folder::open(*gameHost) : host::Folder();
    FolderNames gameNames(fs.mapper(), std::string(game), gameDir);
    std::erase_if(files, [](const ModFile& f) { return f.isModInfo; });
    provided = files.size();
    std::erase_if(files, [&](const ModFile& f) {
        const auto gameFile = gameNames.find(f.entry, f.name);
        return sources[f.source].empty() || !gameFile || !gameFile->regular ||
               !sameBytes(sources[f.source] / host::pathOf(f.hostName),
                          *gameNames.folder(f.entry) / host::pathOf(gameFile->name));
    });
    return files;
}

// The game holds the mod's files, byte for byte: every one it provides, or
// with `only`, those of them it lists (and the mod must provide each).
bool gameHoldsModFiles(const FileSystemService& fs, std::string_view game,
                       const std::string& modPath, const InstallRecord* only = nullptr) {
    std::size_t provided = 0;
    const std::vector<ModFile> held = filesTheGameHolds(fs, game, modPath, 1, provided);
    if (!only) {
        return provided > 0 && held.size() == provided;
    }
    std::unordered_set<std::string> heldKeys;
    for (const ModFile& f : held) {
        heldKeys.insert(fileKey(f.entry, f.name));
    }
    return std::all_of(
        only->files().begin(), only->files().end(),
        [&](const InstallRecord::File& f) { return heldKeys.contains(fileKey(f.entry, f.name)); });
}

// A record from before the ledger names no install and no game: it counts
// for this game only where the game holds what it says was added, as the mod
// has it; one that says nothing was added, only where the game holds all
// the mod provides.
bool earlierRecordFits(const FileSystemService& fs, std::string_view game,
                       const std::string& modPath, const InstallRecord& record) {
    return record.files().empty() ? gameHoldsModFiles(fs, game, modPath)
                                  : gameHoldsModFiles(fs, game, modPath, &record);
}

bool nameTooLong(const fs::path& path) {
    if (path.native().size() >= host::MaxPathLength) {
        return true;
    }
    return std::any_of(path.begin(), path.end(), [](const fs::path& part) {
        return part.native().size() > host::MaxNameLength;
    });
}

} // namespace

void reportProgress(EngineProgress* progress, double value) {
    if (progress && value >= 0.0 && value <= 100.0) {
        progress->value(value);
    }
}

bool stopRequested(const EngineProgress* progress) {
    return progress && progress->stopRequested();
}

void enterPhase(EngineProgress* progress, EnginePhase phase) {
    if (progress) {
        progress->phase(phase);
    }
}

std::vector<ModFile> listModFiles(const FileSystemService& fs, std::string_view mod,
                                  std::size_t entries, std::vector<fs::path>* sources,
                                  std::vector<std::string>* skipped, unsigned workers) {
    const KnownFolderSpellings spellings = knownFolderSpellings(fs, mod);
    // Each spelling is read on its own (the listing of a folder found
    // already maps no text, so threads share nothing), then all are joined
    // in the order of a walk over them.
    struct Listed {
        std::size_t entry;
        const MappedFolder* folder;
        std::vector<DirEntry> files;
        std::vector<std::string> skipped;
    };
    std::vector<Listed> listed;
    for (std::size_t i = 0; i < entries; ++i) {
        for (const MappedFolder& folder : spellings[i]) {
            listed.push_back({i, &folder, {}, {}});
        }
    }
    runTasks(listed.size(), workers, [&](std::size_t k) {
        Listed& l = listed[k];
        (void)fs.list(*l.folder, "*.*", ListMode::FilesOnly, l.files, &l.skipped);
    });
    std::vector<ModFile> files;
    for (std::uint32_t source = 0; source < listed.size(); ++source) {
        Listed& l = listed[source];
        for (DirEntry& entry : l.files) {
            ModFile f;
            // The mod's own texts, never the game's, in any letter case.
            f.isModInfo = equalsIgnoringCase(entry.name, ModInfoName);
            f.name = std::move(entry.name);
            f.hostName = std::move(entry.hostName);
            f.entry = static_cast<std::uint8_t>(l.entry);
            f.source = source;
            files.push_back(std::move(f));
        }
        if (skipped) {
            skipped->insert(skipped->end(), l.skipped.begin(), l.skipped.end());
        }
        if (sources) {
            sources->push_back(l.folder->host);
        }
    }
    return files;
}

bool openModFile(const host::Folder* dir, int dirError, const fs::path& dirPath,
                 const host::Folder& modDir, const std::string& name, durable::Source& source,
                 std::string& reason) {
    if (dirPath.empty()) {
        reason = "no host path";
        return false;
    }
    const fs::path path = dirPath / host::pathOf(name);
    int error = dirError;
    if (dir) {
        error = durable::openSource(*dir, name, source);
    }
    if (error != ELOOP) {
        if (error != 0) {
            reason = durable::sourceError(error, path);
        }
        return error == 0;
    }
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    const fs::path root = ec ? fs::path() : fs::canonical(modDir.path(), ec);
    if (ec) {
        reason = durable::errorText(ec.value(), path);
        return false;
    }
    const fs::path rel = target.lexically_relative(root);
    if (rel.empty() || *rel.begin() == ".." || rel.filename().empty()) {
        reason = "A link to outside the mod, not followed: " + host::textOf(path);
        return false;
    }
    const host::Folder parent = modDir.sub(rel.parent_path(), &error);
    if (parent) {
        error = durable::openSource(parent, host::textOf(rel.filename()), source);
    }
    if (error != 0) {
        reason = durable::sourceError(error, path);
        return false;
    }
    return true;
}

std::optional<WorkFolders> openWorkFolders(const PathMapper& mapper, const std::string& modPath,
                                           const std::string& game, std::string_view nothingDone,
                                           FailureLog& failures) {
    WorkFolders work;
    work.modHost = mapper.toHost(modPath);
    const auto gameHost = mapper.toHost(game);
    if (!work.modHost || !gameHost) {
        failures.addWithoutReason("Cannot find the folder of", work.modHost ? game : modPath);
        return std::nullopt;
    }
    int error = 0;
    work.modDir = host::Folder::open(*work.modHost, true, &error);
    if (work.modDir) {
        work.gameDir = host::Folder::open(*gameHost, true, &error);
    }
    if (!work.gameDir) {
        failures.add("Cannot open the folder of", work.modDir ? game : modPath,
                     durable::errorText(error, work.modDir ? *gameHost : *work.modHost));
        return std::nullopt;
    }
    if (auto reason = linkedBackup(mapper, modPath + "\\Backup")) {
        failures.add("Cannot use Backup, nothing " + std::string(nothingDone), *reason);
        return std::nullopt;
    }
    return work;
}

bool mayWriteGame(const WorkFolders& work, const std::string& game, FailureLog& failures) {
    // An unnamed file where the host has them, so that nothing is left in
    // the game folder whenever this process ends; else a named one, removed
    // again at once.
    host::FileHandle probe;
    int error = host::openUnnamed(work.gameDir, 0600, probe);
    if (error == EOPNOTSUPP) {
        std::string name;
        error = host::createTempFile(work.gameDir, 0600, name, probe);
        if (error == 0) {
            probe.reset();
            (void)host::removeFile(work.gameDir, name);
        }
    }
    if (error == 0) {
        return true;
    }
    // Anything else (a full disk) is met, and reported, by the step it stops.
    if (error != EACCES && error != EPERM && error != EROFS) {
        return true;
    }
    failures.addWithoutReason("Pellor may not write into the game's folder " + game + ". " +
                                  host::writeRightsAdvice(),
                              {});
    return false;
}

FoundBackup findBackup(const FileSystemService& fs, std::string_view gameDirectory,
                       const std::string& modPath, std::string_view mod, const Ledger& ledger) {
    FoundBackup found;
    const std::string stored = fs.folderTest(modPath + "\\Backup");
    if (foldedKey(stored) != "backup") {
        return found;
    }
    const auto modHost = fs.mapper().toHost(modPath);
    std::error_code ec;
    // A file or a link of that name is nothing an install makes.
    if (!modHost || !fs::is_directory(fs::symlink_status(*modHost / host::pathOf(stored), ec))) {
        found.kind = BackupKind::Foreign;
        return found;
    }
    found.read = readRecord(*modHost / host::pathOf(stored));
    if (!found.read.record) {
        if (!found.read.unreadable.empty() && !found.read.notARecord) {
            // One whose record cannot be read is refused where it is used.
            found.kind = BackupKind::Pellor;
        } else {
            found.kind = gameHoldsModFiles(fs, gameDirectory, modPath) ? BackupKind::Earlier
                                                                       : BackupKind::Foreign;
        }
        return found;
    }
    const auto& origin = found.read.record->origin();
    if (!origin) {
        if (earlierRecordFits(fs, gameDirectory, modPath, *found.read.record)) {
            found.kind = BackupKind::Earlier;
        } else {
            found.kind = BackupKind::OtherGame;
        }
    } else if (!ledger.unreadable().empty()) {
        // What the ledger says is not known: refused where it is used.
        found.kind = BackupKind::Pellor;
    } else if (!ledger.holds(origin->id, mod)) {
        found.kind = BackupKind::Foreign;
    } else if (!sameGame(*origin, gameOrigin(fs.mapper(), gameDirectory))) {
        found.kind = BackupKind::OtherGame;
        found.otherGame = origin->game;
    } else {
        found.kind = BackupKind::Pellor;
    }
    return found;
}

bool adoptEarlierBackup(const FileSystemService& fs, std::string_view gameDirectory,
                        const std::string& modPath, std::string_view mod,
                        const fs::path& backupHost, std::string_view nothingDone, Ledger& ledger,
                        FailureLog& failures, RecordRead& record) {
    InstallRecord added;
    if (record.record) {
        added = std::move(*record.record);
    } else {
        const host::Folder modDir = host::Folder::open(backupHost.parent_path());
        FolderNames backupNames(fs.mapper(), modPath + "\\Backup", modDir);
        for (const ModFile& f : listModFiles(fs, modPath, GameFolderCount)) {
            if (f.isModInfo) {
                continue;
            }
            // Something of that name in Backup that is no saved copy (a link, a
            // folder) says the game's file was there: it is not one the install added.
            if (!backupNames.find(f.entry, f.name)) {
                added.append({f.entry, f.name});
            }
        }
    }
    InstallRecord::Origin origin = gameOrigin(fs.mapper(), gameDirectory);
    origin.id = newInstallId();
    // The ledger first: a record whose id it lacks would be nobody's.
    Status s = ledger.add(origin.id, std::string(mod));
    if (s) {
        added.setOrigin(std::move(origin));
        s = durable::writeFile(backupHost / AddedListName, added.format());
    }
    if (!s) {
        failures.add("Cannot write the install record, nothing " + std::string(nothingDone),
                     s.reason());
        return false;
    }
    record = RecordRead{std::move(added), {}, false};
    return true;
}

std::vector<ModFile> forcedDeletions(const FileSystemService& fs, std::string_view gameDirectory,
                                     const std::string& modPath,
                                     const std::unordered_set<std::string>& protectedPaths,
                                     unsigned workers) {
    std::size_t provided = 0;
    std::vector<ModFile> files = filesTheGameHolds(fs, gameDirectory, modPath, workers, provided);
    std::erase_if(files, [&](const ModFile& f) {
        return protectedPaths.contains(foldedKey(relative(f.entry, f.name)));
    });
    return files;
}

const fs::path& failedSide(int error, const fs::path& from, const fs::path& to, bool renames) {
    if (error == ENAMETOOLONG) {
        return nameTooLong(from) && !nameTooLong(to) ? from : to;
    }
    if (!durable::exists(from)) {
        return from;
    }
    if (renames && (error == EACCES || error == EPERM || error == EROFS) &&
        !host::canWrite(from.parent_path())) {
        return from;
    }
    return to;
}

} // namespace pellor
