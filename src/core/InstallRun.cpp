// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/InstallRun.h"

#include "core/DurableFiles.h"
#include "core/FailureLog.h"
#include "core/FileSystemService.h"
#include "core/InstallOrder.h"
#include "platform/CaseFold.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>

namespace fs = std::filesystem;

namespace pellor {

InstallRun::InstallRun(FileSystemService& fs, const std::string& game, const std::string& mod,
                       const WorkFolders& work, std::size_t batchFiles, EngineProgress* progress,
                       FailureLog& failures, EngineReport& report)
    : m_fs(fs), m_mapper(fs.mapper()), m_mod(mod), m_backup(mod + "\\Backup"),
      m_modHost(*work.modHost), m_modDir(work.modDir), m_gameDir(work.gameDir),
      m_batchFiles(batchFiles), m_progress(progress), m_failures(failures), m_report(report),
      m_gameNames(m_mapper, game, m_gameDir), m_backupNames(m_mapper, m_backup, m_modDir) {
}

bool InstallRun::takeOverBackup(FoundBackup found, const std::string& asideName) {
    switch (found.kind) {
    case BackupKind::Foreign:
        return setAside(asideName);
    case BackupKind::Earlier:
        if (const auto backupHost = m_mapper.toHost(m_backup)) {
            m_record.emplace();
            return adoptEarlierBackup(m_fs, m_mod, *backupHost, "installed", m_failures, *m_record);
        }
        return true;
    case BackupKind::Pellor:
        m_record = std::move(found.read);
        return true;
    case BackupKind::None:
        return true;
    }
    return true;
}

// Whatever it holds is not the game's: it is kept, under a name that says
// so, and never used. A file of that name goes into a folder of it, or it
// would be a root file of the mod and go into the game.
bool InstallRun::setAside(const std::string& asideName) {
    const std::string stored = m_fs.folderTest(m_backup);
    const fs::path from = m_modHost / stored;
    std::error_code ec;
    const bool folder = fs::is_directory(fs::symlink_status(from, ec));
    std::string to = asideName;
    const std::string step = "Cannot move aside the Backup Pellor did not make, nothing installed";
    if (!folder) {
        if (const int e = durable::makeFolder(m_modDir, asideName); e != 0) {
            m_failures.add(step, durable::errorText(e, m_modHost / asideName));
            return false;
        }
        to += "/" + stored;
    }
    if (::renameat2(m_modDir.fd(), stored.c_str(), m_modDir.fd(), to.c_str(), RENAME_NOREPLACE) !=
        0) {
        const int error = errno;
        if (!folder) {
            (void)durable::removeEmptyFolder(m_modDir, asideName);
        }
        m_failures.add(step, durable::errorText(error, from));
        return false;
    }
    (void)durable::syncFolder(m_modDir);
    m_report.setAside = asideName;
    return true;
}

void InstallRun::listFiles(std::int64_t denominator) {
    std::vector<std::string> skipped;
    m_files = listModFiles(m_fs, m_mod, GameFolderCount, &m_sources, &skipped);
    m_failures.addAll(skipped);
    m_sourceDirs.resize(m_sources.size());
    m_sourceErrors.assign(m_sources.size(), -1);
    m_denominator =
        denominator == CountListed ? static_cast<std::int64_t>(m_files.size()) : denominator;
    std::unordered_set<std::string> adding;
    for (ModFile& f : m_files) {
        if (f.isModInfo) {
            continue;
        }
        const auto g = m_gameNames.existing(f.entry, f.name);
        f.gameHad = f.inGame = g.has_value();
        if (g && g->filename() != f.name) {
            f.gameName = g->filename().string();
        }
        if (!f.gameHad) {
            std::string rel = relative(f.entry, f.name);
            // The same name in two spellings of one folder: the later file
            // replaces the one the earlier adds.
            f.inGame = adding.contains(rel);
            if (!f.inGame) {
                adding.insert(std::move(rel));
                m_added.append({f.entry, f.name});
            }
        }
    }
}

bool InstallRun::makeBackup(std::uint64_t order) {
    if (m_fs.folderTest(m_backup).empty()) {
        if (!makeNewBackup(order)) {
            return false;
        }
    } else if (!extendRecord()) {
        return false;
    }
    if (!m_mapper.toHost(m_backup)) {
        m_failures.addWithoutReason("Cannot find", m_backup);
        return false;
    }
    return true;
}

// Backup appears in one step, already holding the record of the files this
// install adds: uninstall must never meet a Backup without it.
bool InstallRun::makeNewBackup(std::uint64_t order) {
    const std::string staging(NewBackupName);
    Status s = durable::removeTree(m_modDir, staging);
    if (s) {
        const int error = durable::makeFolder(m_modDir, staging);
        s = error != 0 ? Status::failure(durable::errorText(error, m_modHost / staging))
                       : Status::success();
    }
    int stagingError = 0;
    const host::Folder stagingDir = s ? m_modDir.sub(staging, &stagingError) : host::Folder();
    if (s) {
        s = stagingDir
                ? durable::writeFile(stagingDir, std::string(AddedListName), m_added.format())
                : Status::failure(durable::sourceError(stagingError, m_modHost / staging));
    }
    if (s) {
        s = durable::writeFile(stagingDir, std::string(OrderFileName), formatOrder(order));
    }
    if (s) {
        s = durable::commit(m_modDir, staging, m_modDir, "Backup");
    }
    if (s) {
        s = durable::syncFolder(m_modDir);
    }
    if (!s) {
        (void)durable::removeTree(m_modDir, staging);
        m_failures.add("Cannot make Backup, nothing installed", s.reason());
        return false;
    }
    return true;
}

// A Backup kept by an unfinished uninstall: its saved copies are the game's
// own files and stay; its record grows by what this install adds.
bool InstallRun::extendRecord() {
    const auto backupHost = m_mapper.toHost(m_backup);
    if (!backupHost) {
        return true;
    }
    if (!m_record) {
        m_record = readRecord(*backupHost);
    }
    if (!m_record->record) {
        m_failures.add("Cannot read the install record, nothing installed", m_record->unreadable);
        return false;
    }
    InstallRecord& record = *m_record->record;
    for (const InstallRecord::File& a : m_added.files()) {
        record.addIfUnlisted(a);
    }
    // A file the earlier install added and the unfinished uninstall left is
    // the mod's, not the game's: never saved.
    for (ModFile& f : m_files) {
        if (f.gameHad && record.contains(f.entry, f.name)) {
            f.gameHad = false;
        }
    }
    if (Status s = durable::writeFile(*backupHost / AddedListName, record.format()); !s) {
        m_failures.add("Cannot update the install record", s.reason());
        return false;
    }
    return true;
}

// Parents come before their children, so one pass makes every missing
// known folder, in the game whether the mod uses it or not.
bool InstallRun::makeKnownFolders() {
    enterPhase(m_progress, EnginePhase::CreatingBackup);
    for (std::size_t i = 0; i < RootEntry; ++i) {
        for (FolderNames* names : {&m_backupNames, &m_gameNames}) {
            if (const auto folder = names->folder(i); folder && !durable::exists(*folder)) {
                (void)names->make(i);
            }
        }
    }
    int openError = 0;
    m_backupDir = m_backupNames.open(RootEntry, &openError);
    if (!m_backupDir) {
        m_failures.add("Cannot open Backup, nothing installed",
                       durable::sourceError(openError, *m_mapper.toHost(m_backup)));
        return false;
    }
    return true;
}

void InstallRun::copyFiles() {
    enterPhase(m_progress, EnginePhase::CopyingFiles);
    for (std::size_t begin = 0; begin < m_files.size(); begin += m_batchFiles) {
        const std::size_t end = std::min(m_files.size(), begin + m_batchFiles);
        m_savedCopies.clear();
        m_replacements.clear();
        m_savedNow = 0;
        saveBatch(begin, end);
        copyBatch(begin, end);
        commitReplacements(commitSavedCopies());
    }
}

// Saves the game files of a batch. On the game's own file system a saved
// copy is the game file itself under a second name in Backup (the game's
// name then goes to the mod's file), made without copying a byte; elsewhere
// it is a copy under a hidden name, put in place only once its bytes are on disk.
void InstallRun::saveBatch(std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
        const ModFile& f = m_files[k];
        if (!f.isModInfo && f.gameHad) {
            saveFile(k);
        }
    }
}

void InstallRun::saveFile(std::size_t k) {
    ModFile& f = m_files[k];
    const std::string rel = relative(f.entry, f.name);
    const auto earlier = m_backupNames.find(f.entry, f.name);
    const auto saved = m_backupNames.file(f.entry, f.name);
    const Place game = gamePlace(f);
    const Place backup = placeIn(m_backupNames, f.entry, saved ? saved->filename().string() : "");
    if (!saved || !game.dir || !backup.dir) {
        f.failed = true;
        m_failures.add("Cannot save", rel,
                       !saved ? "no host path for " + fileText(m_backup, f.entry, f.name)
                       : !game.dir
                           ? durable::sourceError(game.error, placeText(m_gameNames, f.entry, game))
                           : durable::sourceError(backup.error, *saved));
        return;
    }
    if (earlier && earlier->regular) {
        f.saved = true; // the game's own copy from before: never replaced
        return;
    }
    const int linked =
        earlier ? EEXIST : durable::linkNormal(*game.dir, game.name, *backup.dir, backup.name);
    if (linked == 0) {
        f.saved = true;
        ++m_report.saved;
        ++m_savedNow;
        m_backupNames.added(f.entry, backup.name);
        return;
    }
    if (linked != EXDEV && linked != EPERM && linked != EMLINK && linked != EINVAL &&
        linked != EEXIST && linked != EOPNOTSUPP) {
        f.failed = true;
        m_failures.add(
            "Cannot save", rel,
            durable::errorText(
                linked, failedSide(linked, placeText(m_gameNames, f.entry, game), *saved, false)));
        return;
    }
    // The copy gets normal attributes of its own; the game file is not
    // touched until it is replaced.
    durable::Source source;
    std::string reason;
    if (const int error = durable::openSource(*game.dir, game.name, source); error != 0) {
        reason = durable::sourceError(error, placeText(m_gameNames, f.entry, game));
    } else if (auto temp = durable::copyToTemp(source, *backup.dir, &reason)) {
        m_savedCopies.push_back({backup.dir, std::move(*temp), backup.name, k});
        return;
    }
    f.failed = true;
    m_failures.add("Cannot save", rel, reason);
}

// The mod's files of a batch: a new game file goes in at once (it replaces
// nothing, and the list names it); one that replaces a file waits beside it
// under a hidden name for the flush of the saved copies.
void InstallRun::copyBatch(std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
        if (m_denominator > 0) {
            reportProgress(m_progress, 100.0 * static_cast<double>(m_done) /
                                           static_cast<double>(m_denominator));
        }
        ++m_done;
        if (!m_files[k].isModInfo && !m_files[k].failed) {
            copyFile(k);
        }
    }
}

void InstallRun::copyFile(std::size_t k) {
    const ModFile& f = m_files[k];
    const std::string rel = relative(f.entry, f.name);
    durable::Source source;
    std::string reason;
    const host::Folder* from = sourceDir(f.source);
    if (!openModFile(from, m_sourceErrors[f.source], m_sources[f.source], m_modDir, f.hostName,
                     source, reason)) {
        m_failures.add("Cannot copy", rel, reason);
        return;
    }
    const Place game = gamePlace(f);
    if (!game.dir) {
        m_failures.add("Cannot copy", rel,
                       durable::sourceError(game.error, placeText(m_gameNames, f.entry, game)));
        return;
    }
    if (!f.inGame) {
        // Replaced by a new file with normal attributes.
        if (Status s = durable::copyNew(source, *game.dir, game.name); s) {
            ++m_report.copied;
            m_gameNames.added(f.entry, game.name);
        } else {
            m_failures.add("Cannot copy", rel, s.reason());
        }
        return;
    }
    if (auto temp = durable::copyToTemp(source, *game.dir, &reason)) {
        m_replacements.push_back({game.dir, std::move(*temp), game.name, k});
    } else {
        m_failures.add("Cannot copy", rel, reason);
    }
}

bool InstallRun::flushSavedCopies(const char* what) {
    if (Status s = durable::syncFileSystem(*m_backupDir); !s) {
        m_failures.add(std::string("Cannot flush the saved copies") + what, s.reason());
        return false;
    }
    return true;
}

// The saved copies must be on disk, bytes and names, before the game files
// they save are replaced: one flush for the whole batch, and for copied ones
// a flush of their bytes before they take their names. True when flushed.
bool InstallRun::commitSavedCopies() {
    bool flushed = true;
    if (!m_savedCopies.empty()) {
        flushed = flushSavedCopies("");
        for (const Pending& p : m_savedCopies) {
            ModFile& f = m_files[p.file];
            Status s = flushed ? durable::commit(*p.dir, p.temp, *p.dir, p.target)
                               : Status::failure("not flushed");
            if (s) {
                f.saved = true;
                ++m_report.saved;
                ++m_savedNow;
                m_backupNames.added(f.entry, p.target);
            } else {
                f.failed = true;
                if (flushed) {
                    m_failures.add("Cannot save", relative(f.entry, f.name), s.reason());
                } else {
                    (void)durable::removeFile(*p.dir, p.temp);
                }
            }
        }
    }
    if (flushed && m_savedNow > 0) {
        flushed = flushSavedCopies(" in Backup");
    }
    return flushed;
}

// Only once their saved copies are on disk may the game files be replaced,
// each in one step.
void InstallRun::commitReplacements(bool flushed) {
    for (const Pending& staged : m_replacements) {
        const ModFile& f = m_files[staged.file];
        if (f.gameHad && (!flushed || !f.saved)) {
            (void)durable::removeFile(*staged.dir, staged.temp);
            continue;
        }
        // Replaced by a new file with normal attributes, read-only or not.
        if (Status s = durable::commit(*staged.dir, staged.temp, *staged.dir, staged.target); s) {
            ++m_report.copied;
            m_gameNames.added(f.entry, staged.target);
        } else {
            m_failures.add("Cannot copy", relative(f.entry, f.name), s.reason());
        }
    }
}

void InstallRun::flushGame() {
    if (Status s = durable::syncFileSystem(m_gameDir); !s) {
        m_failures.add("Cannot flush the game folder", s.reason());
    }
}

void InstallRun::removeEmptyBackupFolders() {
    for (std::size_t i = RootEntry; i-- > 0;) {
        (void)m_backupNames.removeIfEmpty(i);
    }
}

// The mod's folders the files are copied from, each opened below the mod
// folder without following a link, once.
const host::Folder* InstallRun::sourceDir(std::uint32_t source) {
    if (m_sourceErrors[source] < 0) {
        m_sourceErrors[source] = 0;
        const fs::path rel = m_sources[source].lexically_relative(m_modDir.path());
        if (rel.empty()) {
            m_sourceErrors[source] = ENOENT;
        } else {
            m_sourceDirs[source] = m_modDir.sub(rel, &m_sourceErrors[source]);
        }
    }
    return m_sourceDirs[source] ? &m_sourceDirs[source] : nullptr;
}

InstallRun::Place InstallRun::placeIn(FolderNames& names, std::size_t entry, std::string name) {
    Place p;
    p.dir = names.open(entry, &p.error);
    p.name = std::move(name);
    return p;
}

// As found by the listing.
InstallRun::Place InstallRun::gamePlace(const ModFile& f) {
    return placeIn(m_gameNames, f.entry, f.gameName.empty() ? f.name : f.gameName);
}

fs::path InstallRun::placeText(FolderNames& names, std::size_t entry, const Place& p) {
    const auto dir = names.folder(entry);
    return dir ? *dir / p.name : fs::path(p.name);
}

} // namespace pellor
