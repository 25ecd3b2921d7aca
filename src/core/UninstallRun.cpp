// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/UninstallRun.h"

#include "core/DurableFiles.h"
#include "core/FailureLog.h"
#include "core/FileSystemService.h"
#include "core/InstallOrder.h"
#include "core/Ledger.h"
#include "core/ParallelWork.h"
#include "platform/CaseFold.h"
#include "platform/PathText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <type_traits>

namespace fs = std::filesystem;

namespace pellor {

UninstallRun::UninstallRun(FileSystemService& fs, const std::string& game, const std::string& mod,
                           std::string modName, Ledger& ledger, const WorkFolders& work,
                           unsigned workers, EngineProgress* progress, FailureLog& failures,
                           EngineReport& report)
    : m_fs(fs), m_mapper(fs.mapper()), m_game(game), m_mod(mod), m_modName(std::move(modName)),
      m_ledger(ledger), m_backup(mod + "\\Backup"), m_modDir(work.modDir), m_gameDir(work.gameDir),
      m_workers(workers), m_progress(progress), m_failures(failures), m_report(report),
      m_gameNames(m_mapper, game, m_gameDir), m_backupNames(m_mapper, m_backup, m_modDir) {
}

bool UninstallRun::openBackup(FoundBackup found) {
    if (found.kind != BackupKind::Pellor && found.kind != BackupKind::Earlier) {
        return true;
    }
    m_backupHost = m_mapper.toHost(m_backup);
    if (!m_backupHost) {
        return true;
    }
    m_record = std::move(found.read);
    // Saved copies are taken only from Backup's own folders: one that is a
    // link holds nobody's saved copies, and nothing is changed.
    const std::string step = "Cannot use Backup, nothing restored";
    int openError = 0;
    m_backupDir = m_backupNames.open(RootEntry, &openError);
    for (std::size_t i = 0; m_backupDir && i < RootEntry && openError != ELOOP; ++i) {
        (void)m_backupNames.open(i, &openError);
        if (openError == ELOOP) {
            m_failures.add(step, durable::sourceError(ELOOP, *m_backupNames.folder(i)));
        }
    }
    if (!m_backupDir) {
        m_failures.add(step, durable::sourceError(openError, *m_backupHost));
    }
    if (m_failures.any()) {
        return false;
    }
    return found.kind != BackupKind::Earlier ||
           adoptEarlierBackup(m_fs, m_game, m_mod, m_modName, *m_backupHost, "uninstalled",
                              m_ledger, m_failures, m_record);
}

bool UninstallRun::listFiles(std::int64_t denominator) {
    if (m_backupHost) {
        if (!listFromBackup()) {
            return false;
        }
        handOverCoveredFiles();
    } else {
        m_files = forcedDeletions(m_fs, m_game, m_mod, m_protected, m_workers);
    }
    m_denominator =
        denominator == CountListed ? static_cast<std::int64_t>(m_files.size()) : denominator;
    for (std::size_t k = 0; k < m_files.size(); ++k) {
        if (!m_files[k].isModInfo) {
            m_modFiles.push_back(k);
        }
    }
    // Only the game folders worked on are read, each once, side by side.
    // Every known folder is opened and its path known before any thread
    // works in one.
    std::vector<std::size_t> entries{RootEntry};
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        (void)m_gameNames.folder(i);
        (void)m_backupNames.folder(i);
        const auto [begin, end] = filesIn(i);
        if (begin != end && i != RootEntry) {
            entries.push_back(i);
        }
    }
    runTasks(entries.size(), m_workers,
             [&](std::size_t i) { m_gameNames.removeTemps(entries[i]); });
    return true;
}

std::pair<std::size_t, std::size_t> UninstallRun::filesIn(std::size_t entry) const {
    const auto [begin, end] =
        std::equal_range(m_files.begin(), m_files.end(), entry, [](const auto& a, const auto& b) {
            if constexpr (std::is_same_v<std::decay_t<decltype(a)>, ModFile>) {
                return a.entry < b;
            } else {
                return a < b.entry;
            }
        });
    return {static_cast<std::size_t>(begin - m_files.begin()),
            static_cast<std::size_t>(end - m_files.begin())};
}

// The saved copies in Backup's known folders, and the files the record names
// that have none.
bool UninstallRun::listFromBackup() {
    if (!m_record.record) {
        m_failures.add("Cannot read the install record, nothing uninstalled", m_record.unreadable);
        return false;
    }
    std::unordered_set<std::string> savedKeys;
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        const auto dir = m_backupNames.folder(i);
        const host::Folder* h = m_backupNames.open(i);
        if (!dir || !h) {
            continue;
        }
        durable::forEachEntry(*h, [&](const std::string& name, host::EntryType type) {
            if ((i == RootEntry && (name == AddedListName || name == OrderFileName)) ||
                name.starts_with(durable::TempPrefix) ||
                !(type == host::EntryType::File ||
                  (type == host::EntryType::Unknown &&
                   durable::isRegularFile(*dir / host::pathOf(name)) &&
                   !fs::is_symlink(*dir / host::pathOf(name))))) {
                return;
            }
            ModFile f;
            f.name = name;
            f.entry = static_cast<std::uint8_t>(i);
            f.saved = true;
            savedKeys.insert(fileKey(i, name));
            m_files.push_back(std::move(f));
        });
    }
    for (const InstallRecord::File& a : m_record.record->files()) {
        // A saved copy replaces its file in one step when it is restored.
        if (!savedKeys.contains(fileKey(a.entry, a.name))) {
            ModFile f;
            f.name = a.name;
            f.entry = static_cast<std::uint8_t>(a.entry);
            m_files.push_back(std::move(f));
        }
    }
    std::stable_sort(m_files.begin(), m_files.end(),
                     [](const ModFile& x, const ModFile& y) { return x.entry < y.entry; });
    return true;
}

// Run again after an interruption, this finds the same paths covered and
// repeats only what is left: each step below leaves a state the next run
// recognises, the receiving mod's record first, then its saved copy.
void UninstallRun::handOverCoveredFiles() {
    if (m_above.empty()) {
        return;
    }
    std::vector<Receiver> receivers(m_above.size());
    for (std::size_t r = 0; r < m_above.size(); ++r) {
        Receiver& to = receivers[r];
        to.backup = m_above[r] + "\\Backup";
        to.backupHost = m_mapper.toHost(to.backup);
        const auto modHost = m_mapper.toHost(m_above[r]);
        if (modHost) {
            to.modDir = host::Folder::open(*modHost);
        }
        if (to.backupHost) {
            to.record = readRecord(*to.backupHost).record;
        }
        for (const std::string& rel : backupTouchedPaths(m_fs, to.backup)) {
            to.touched.insert(foldedKey(rel));
        }
    }
    std::unordered_set<std::string> handled;
    std::erase_if(m_files, [&](const ModFile& f) {
        if (f.isModInfo) {
            return false;
        }
        const std::string key = foldedKey(relative(f.entry, f.name));
        for (Receiver& to : receivers) {
            if (to.touched.contains(key)) {
                // The path is the receiver's in the game whatever happens
                // here; on failure this Backup keeps its part of it.
                if ((!handled.contains(key) || !f.saved) && !handOver(f, to)) {
                    m_addedFileStays = true;
                }
                handled.insert(key);
                return true;
            }
        }
        return false;
    });
}

bool UninstallRun::handOver(const ModFile& f, Receiver& to) {
    const std::string rel = relative(f.entry, f.name);
    if (!to.backupHost || !to.modDir || !to.record) {
        m_failures.add("Cannot hand over", rel,
                       "no usable Backup in " +
                           m_mapper.toWindows(to.modDir.path()).value_or(to.backup));
        return false;
    }
    if (!to.names) {
        to.names = std::make_unique<FolderNames>(m_mapper, to.backup, to.modDir);
    }
    // A Backup without a number (none, or one another Backup holds too) is
    // placed among the others by its folder's time: the hand-over must not
    // move it. The time is kept for every Backup, so that this rule and the
    // order's never disagree.
    std::error_code error;
    const auto time = fs::last_write_time(*to.backupHost, error);
    const bool done = f.saved ? handOverSaved(f, to) : handOverAdded(f, to);
    if (!error) {
        fs::last_write_time(*to.backupHost, time, error);
    }
    return done;
}

// This mod added the path: for the receiver it is an added file now, and
// its saved copy of this mod's file goes.
bool UninstallRun::handOverAdded(const ModFile& f, Receiver& to) {
    const std::string rel = relative(f.entry, f.name);
    if (!to.record->contains(f.entry, f.name)) {
        to.record->append({f.entry, f.name});
        if (Status s = durable::writeFile(*to.backupHost / AddedListName, to.record->format());
            !s) {
            m_failures.add("Cannot hand over", rel, s.reason());
            return false;
        }
    }
    const auto found = to.names->find(f.entry, f.name);
    const host::Folder* dir = found ? to.names->open(f.entry) : nullptr;
    if (!found || !dir) {
        return true;
    }
    Status s = durable::removeFile(*dir, found->name);
    if (s) {
        s = durable::syncFolder(*dir);
    }
    if (!s) {
        m_failures.add("Cannot hand over", rel, s.reason());
        return false;
    }
    return true;
}

// This mod saved the game's own file: that copy becomes the receiver's saved
// copy, in place of the one it kept of this mod's file.
bool UninstallRun::handOverSaved(const ModFile& f, Receiver& to) {
    const std::string rel = relative(f.entry, f.name);
    const std::string_view folder = gameFolders()[f.entry];
    for (std::size_t j = 0; j < RootEntry; ++j) {
        if (folder.starts_with(gameFolders()[j])) {
            if (const auto p = to.names->folder(j); p && !durable::exists(*p)) {
                (void)to.names->make(j);
            }
        }
    }
    const host::Folder* savedDir = m_backupNames.open(f.entry);
    const auto saved = m_backupNames.existing(f.entry, f.name);
    int error = 0;
    const host::Folder* toDir = to.names->open(f.entry, &error);
    if (!savedDir || !saved || !toDir) {
        m_failures.add("Cannot hand over", rel,
                       durable::errorText(error ? error : ENOENT,
                                          to.names->folder(f.entry).value_or(*m_backupHost)));
        return false;
    }
    const auto found = to.names->find(f.entry, f.name);
    const std::string target = found ? found->name : f.name;
    const std::string savedName = host::textOf(saved->filename());
    error = durable::moveOver(*savedDir, savedName, *toDir, target);
    Status s = Status::success();
    if (error == EXDEV) {
        durable::Source source;
        std::string reason;
        std::optional<std::string> temp;
        if (const int e = durable::openSource(*savedDir, savedName, source); e != 0) {
            reason = durable::sourceError(e, *saved);
        } else {
            temp = durable::copyToTemp(source, *toDir, &reason);
        }
        s = temp ? durable::commit(*toDir, *temp, *toDir, target) : Status::failure(reason);
        if (s) {
            s = durable::syncFolder(*toDir);
        }
        if (s) {
            s = durable::removeFile(*savedDir, savedName);
        }
    } else if (error != 0) {
        s = Status::failure(durable::errorText(error, *saved));
    } else {
        s = durable::syncFolder(*toDir);
    }
    if (s) {
        s = durable::syncFolder(*savedDir);
    }
    if (!s) {
        m_failures.add("Cannot hand over", rel, s.reason());
        return false;
    }
    return true;
}

void UninstallRun::deleteAddedFiles() {
    enterPhase(m_progress, EnginePhase::DeletingFiles);
    std::size_t added = 0;
    std::size_t saved = 0;
    for (const ModFile& f : m_files) {
        if (!f.isModInfo && !f.failed) {
            ++(f.saved ? saved : added);
        }
    }
    m_deleteShare = added + saved > 0
                        ? 50.0 * static_cast<double>(added) / static_cast<double>(added + saved)
                        : 0.0;
    // Each file deleted moves the bar, whichever thread deletes it; the
    // count is of the deletions begun.
    SharedProgress progress(0, [this, added](std::int64_t begun) {
        if (added > 0) {
            reportProgress(m_progress, m_deleteShare * static_cast<double>(begun + 1) /
                                           static_cast<double>(added));
        }
    });
    std::vector<FolderResult> results(GameFolderCount);
    runTasks(
        GameFolderCount, m_workers,
        [&](std::size_t i) { deleteAddedFiles(i, results[i], progress); }, &progress);
    for (FolderResult& r : results) {
        r.failures.moveInto(m_failures);
        m_report.deleted += r.count;
        m_changedGame = m_changedGame || r.changedGame;
        m_addedFileStays = m_addedFileStays || r.addedFileStays;
    }
}

void UninstallRun::deleteAddedFiles(std::size_t entry, FolderResult& result,
                                    SharedProgress& progress) {
    // A name in two spellings of one folder is one game file: it goes once.
    std::unordered_set<std::string> deletedPaths;
    const auto [begin, end] = filesIn(entry);
    for (std::size_t k = begin; k < end; ++k) {
        const ModFile& f = m_files[k];
        if (f.isModInfo || f.saved || f.failed) {
            continue; // replaced in one step by its restore, or kept
        }
        const std::string rel = relative(f.entry, f.name);
        progress.step();
        if (!deletedPaths.insert(rel).second) {
            continue;
        }
        const auto gameFile = m_gameNames.existing(f.entry, f.name);
        const host::Folder* gameFolder = m_gameNames.open(f.entry);
        if (!gameFile || !gameFolder) {
            continue;
        }
        if (Status s = durable::removeFile(*gameFolder, host::textOf(gameFile->filename())); s) {
            ++result.count;
            result.changedGame = true;
            m_gameWritten[entry].addFolder(*gameFolder);
        } else {
            result.failures.add("Cannot delete", rel, s.reason());
            result.addedFileStays = m_backupHost.has_value();
        }
    }
}

void UninstallRun::restoreSavedCopies() {
    enterPhase(m_progress, EnginePhase::RestoringBackup);
    // Before each folder the share of the files in the folders before it,
    // in folder order whichever thread takes which folder.
    SharedProgress progress(0, [this](std::int64_t entry) {
        if (m_denominator > 0) {
            const auto done = static_cast<double>(filesIn(static_cast<std::size_t>(entry)).first);
            reportProgress(m_progress, m_deleteShare + (50.0 - m_deleteShare) * done /
                                                           static_cast<double>(m_denominator));
        }
    });
    std::vector<FolderResult> results(GameFolderCount);
    runTasks(
        GameFolderCount, m_workers,
        [&](std::size_t i) {
            progress.step();
            const auto [begin, end] = filesIn(i);
            for (std::size_t k = begin; k < end; ++k) {
                ModFile& f = m_files[k];
                if (!f.isModInfo && f.saved) {
                    restore(f, results[i]);
                }
            }
        },
        &progress);
    for (FolderResult& r : results) {
        r.failures.moveInto(m_failures);
        m_report.restored += r.count;
        m_changedGame = m_changedGame || r.changedGame;
    }
    // The restored files must be on disk before their saved copies go:
    // their bytes where they were copied, every changed folder's entries.
    if (m_changedGame) {
        std::array<Status, GameFolderCount> flushed;
        runTasks(GameFolderCount, m_workers,
                 [&](std::size_t i) { flushed[i] = m_gameWritten[i].flush(); });
        for (const Status& s : flushed) {
            if (!s) {
                m_failures.add("Cannot flush the game folder", s.reason());
                for (ModFile& f : m_files) {
                    f.restored = false;
                }
                break;
            }
        }
    }
}

void UninstallRun::restore(ModFile& f, FolderResult& result) {
    const std::string rel = relative(f.entry, f.name);
    std::unordered_set<std::string>& restoredPaths = m_restoredPaths[f.entry];
    if (restoredPaths.contains(foldedKey(rel))) {
        f.restored = f.movedBack = true;
        return;
    }
    const auto saved = m_backupNames.file(f.entry, f.name);
    const auto gameFile = m_gameNames.file(f.entry, f.name);
    const host::Folder* savedDir = m_backupNames.open(f.entry);
    int error = ENOENT;
    const host::Folder* gameFolder = m_gameNames.open(f.entry, &error);
    const std::string savedName = saved ? host::textOf(saved->filename()) : std::string();
    const std::string gameName = gameFile ? host::textOf(gameFile->filename()) : std::string();
    if (saved && gameFile && savedDir && gameFolder) {
        // On one file system the saved copy itself goes back, in one step:
        // it is either still in Backup or already the game's.
        error = durable::moveOver(*savedDir, savedName, *gameFolder, gameName);
        if (error == 0) {
            f.restored = f.movedBack = true;
            restoredPaths.insert(foldedKey(rel));
            ++result.count;
            result.changedGame = true;
            m_gameWritten[f.entry].addFolder(*gameFolder);
            return;
        }
    }
    std::string reason = saved && gameFile
                             ? durable::errorText(error, failedSide(error, *saved, *gameFile, true))
                             : "no host path for " + (gameFile ? fileText(m_backup, f.entry, f.name)
                                                               : fileText(m_game, f.entry, f.name));
    std::optional<std::string> temp;
    durable::Source source;
    if (error == EXDEV) {
        if (const int e = durable::openSource(*savedDir, savedName, source); e != 0) {
            reason = durable::sourceError(e, *saved);
        } else {
            temp = durable::copyToTemp(source, *gameFolder, &reason);
        }
    }
    if (!temp) {
        result.failures.add("Cannot restore", rel, reason);
        return;
    }
    if (Status s = durable::commit(*gameFolder, *temp, *gameFolder, gameName); s) {
        f.restored = true;
        restoredPaths.insert(foldedKey(rel));
        ++result.count;
        result.changedGame = true;
        m_gameWritten[f.entry].addFile(*gameFolder, gameName);
        m_gameWritten[f.entry].addFolder(*gameFolder);
    } else {
        result.failures.add("Cannot restore", rel, s.reason());
    }
}

// A saved copy that was copied back goes once its restore is on disk.
void UninstallRun::deleteSavedCopies() {
    enterPhase(m_progress, EnginePhase::DeletingBackup);
    const std::size_t count = m_modFiles.size();
    for (std::size_t k = 1; k <= count; ++k) {
        reportProgress(m_progress,
                       50.0 + 50.0 * static_cast<double>(k) / static_cast<double>(count));
        const ModFile& f = m_files[m_modFiles[k - 1]];
        if (!f.restored || f.movedBack) {
            continue;
        }
        const auto saved = m_backupNames.file(f.entry, f.name);
        const host::Folder* savedDir = m_backupNames.open(f.entry);
        if (!saved || !savedDir) {
            continue;
        }
        if (Status s = durable::removeFile(*savedDir, host::textOf(saved->filename())); !s) {
            m_failures.add("Cannot delete the saved copy of", relative(f.entry, f.name),
                           s.reason());
        }
    }
}

// A saved copy that is still a second name of its game file (the install
// stopped before it replaced that file) cannot be moved onto it: the move
// does nothing. The game has its file, so that name simply goes, also when
// the file is read-only: the install can stop between making the name and
// giving the file normal attributes, and the name holds nothing of its own.
void UninstallRun::dropSecondNames(std::size_t entry) {
    for (const ModFile& f : m_files) {
        if (f.entry != entry || !f.movedBack) {
            continue;
        }
        const auto saved = m_backupNames.file(f.entry, f.name);
        const auto gameFile = m_gameNames.file(f.entry, f.name);
        const host::Folder* savedDir = m_backupNames.open(f.entry);
        const host::Folder* gameFolder = m_gameNames.open(f.entry);
        if (saved && gameFile && savedDir && gameFolder &&
            durable::sameFile(*savedDir, host::textOf(saved->filename()), *gameFolder,
                              host::textOf(gameFile->filename()))) {
            (void)host::removeSecondName(*savedDir, host::textOf(saved->filename()), *gameFolder,
                                         host::textOf(gameFile->filename()));
        }
    }
}

std::vector<std::string> UninstallRun::leftInBackup() const {
    std::vector<std::string> left = durable::entries(*m_backupDir);
    std::erase(left, std::string(AddedListName));
    std::erase(left, std::string(OrderFileName));
    return left;
}

void UninstallRun::retireBackup() {
    for (std::size_t i = RootEntry; i-- > 0;) {
        if (const int error = m_backupNames.removeIfEmpty(i); error != 0 && error != ENOENT) {
            dropSecondNames(i);
            (void)m_backupNames.removeIfEmpty(i);
        }
    }
    // Backup stops being Backup in one step, and only when nothing but the
    // record is left in it.
    std::vector<std::string> left = leftInBackup();
    if (!left.empty()) {
        dropSecondNames(RootEntry);
        left = leftInBackup();
    }
    if (m_addedFileStays) {
        m_failures.add("Backup kept", "a file the install added is still in the game");
        return;
    }
    if (!left.empty()) {
        m_failures.add("Backup kept",
                       "it still holds " + left.front() + (left.size() > 1 ? " and more" : ""));
        return;
    }
    const std::string old(OldBackupName);
    (void)durable::removeTree(m_modDir, old);
    Status s = durable::commit(m_modDir, host::textOf(m_backupHost->filename()), m_modDir, old);
    if (s) {
        s = durable::syncFolder(m_modDir);
    }
    if (s) {
        s = durable::removeTree(m_modDir, old);
    }
    if (!s) {
        m_failures.add("Cannot remove Backup", s.reason());
        return;
    }
    // Only once the Backup is gone: a ledger entry without its Backup is harmless.
    if (m_record.record && m_record.record->origin()) {
        if (Status s2 = m_ledger.remove(m_record.record->origin()->id); !s2) {
            m_failures.add("Cannot update Pellor's ledger of its installs", s2.reason());
        }
    }
}

} // namespace pellor
