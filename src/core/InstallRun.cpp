// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/InstallRun.h"

#include "core/DurableFiles.h"
#include "core/FailureLog.h"
#include "core/FileSystemService.h"
#include "core/InstallOrder.h"
#include "core/Ledger.h"
#include "platform/CaseFold.h"
#include "platform/HostNames.h"
#include "platform/PathText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace fs = std::filesystem;

namespace pellor {

InstallRun::InstallRun(FileSystemService& fs, const std::string& game, const std::string& mod,
                       std::string modName, Ledger& ledger, const WorkFolders& work,
                       std::size_t batchFiles, unsigned workers, EngineProgress* progress,
                       FailureLog& failures, EngineReport& report)
    : m_fs(fs), m_mapper(fs.mapper()), m_game(game), m_mod(mod), m_modName(std::move(modName)),
      m_ledger(ledger), m_backup(mod + "\\Backup"), m_modHost(*work.modHost), m_modDir(work.modDir),
      m_gameDir(work.gameDir), m_batchFiles(batchFiles), m_workers(workers), m_progress(progress),
      m_failures(failures), m_report(report), m_gameNames(m_mapper, game, m_gameDir),
      m_backupNames(m_mapper, m_backup, m_modDir) {
}

bool InstallRun::takeOverBackup(FoundBackup found, const std::string& asideName) {
    switch (found.kind) {
    case BackupKind::Foreign:
        return setAside(asideName);
    case BackupKind::Earlier:
        if (const auto backupHost = m_mapper.toHost(m_backup)) {
            m_record = std::move(found.read);
            return adoptEarlierBackup(m_fs, m_game, m_mod, m_modName, *backupHost, "installed",
                                      m_ledger, m_failures, *m_record);
        }
        return true;
    case BackupKind::Pellor:
        m_record = std::move(found.read);
        return true;
    case BackupKind::OtherGame:
        // The engine refuses before it gets here.
        return false;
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
    const fs::path from = m_modHost / host::pathOf(stored);
    std::error_code ec;
    const bool folder = fs::is_directory(fs::symlink_status(from, ec));
    std::string to = asideName;
    const std::string step = "Cannot move aside the Backup Pellor did not make, nothing installed";
    if (!folder) {
        if (const int e = durable::makeFolder(m_modDir, asideName); e != 0) {
            m_failures.add(step, durable::errorText(e, m_modHost / host::pathOf(asideName)));
            return false;
        }
        to += "/" + stored;
    }
    if (const int error = host::moveNew(m_modDir, stored, m_modDir, to); error != 0) {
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
    m_files = listModFiles(m_fs, m_mod, GameFolderCount, &m_sources, &skipped, m_workers);
    m_failures.addAll(skipped);
    m_sourceDirs.resize(m_sources.size());
    m_sourceErrors.assign(m_sources.size(), -1);
    m_denominator =
        denominator == CountListed ? static_cast<std::int64_t>(m_files.size()) : denominator;
    // Only the game folders the mod has files for (and the root) are read,
    // each once and side by side, for their names and for the temporary
    // files an interrupted run left: what an install costs grows with the
    // mod, not with the game.
    std::vector<std::size_t> entries{RootEntry};
    for (const ModFile& f : m_files) {
        if (f.entry != entries.back() && !f.isModInfo) {
            entries.push_back(f.entry);
        }
    }
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    for (const std::size_t e : entries) {
        (void)m_gameNames.folder(e);
    }
    runTasks(entries.size(), m_workers,
             [&](std::size_t i) { m_gameNames.removeTemps(entries[i]); });
    std::unordered_set<std::string> adding;
    for (ModFile& f : m_files) {
        if (f.isModInfo) {
            continue;
        }
        // Copied as it is, it would lie beside the file the game opens for
        // that name, or stand for a device, and never be read: nothing goes
        // in for it.
        if (isReservedName(f.name)) {
            f.failed = true;
            m_failures.add("Cannot copy", relative(f.entry, f.name),
                           endsInDotOrBlank(f.name)
                               ? "Windows does not allow a name that ends in \".\" or \" \""
                               : "Windows keeps that name for a device");
            continue;
        }
        const auto g = m_gameNames.existing(f.entry, f.name);
        f.gameHad = f.inGame = g.has_value();
        if (g && g->filename() != f.name) {
            f.gameName = host::textOf(g->filename());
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
        m_madeNewBackup = true;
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
    InstallRecord::Origin origin = gameOrigin(m_mapper, m_game);
    origin.id = newInstallId();
    // The ledger holds the id before any Backup does: a Backup whose id it
    // lacks is never taken for Pellor's.
    if (Status s = m_ledger.add(origin.id, m_modName); !s) {
        m_failures.add("Cannot write Pellor's ledger of its installs, nothing installed",
                       s.reason());
        return false;
    }
    m_added.setOrigin(origin);
    Status s = durable::removeTree(m_modDir, staging);
    if (s) {
        const int error = durable::makeFolder(m_modDir, staging);
        s = error != 0
                ? Status::failure(durable::errorText(error, m_modHost / host::pathOf(staging)))
                : Status::success();
    }
    int stagingError = 0;
    const host::Folder stagingDir = s ? m_modDir.sub(staging, &stagingError) : host::Folder();
    if (s && !stagingDir) {
        s = Status::failure(durable::sourceError(stagingError, m_modHost / host::pathOf(staging)));
    }
    // Nobody reads the staging folder before it is Backup, so both files'
    // bytes and the folder's entries are flushed together, side by side:
    // one wait on the disk (one journal commit) instead of three in a row.
    durable::FlushList record;
    for (const auto& [name, bytes] : {std::pair{AddedListName, m_added.format()},
                                      std::pair{OrderFileName, formatOrder(order)}}) {
        if (s) {
            const std::string file(name);
            if (const int error = host::writeFileAtomic(stagingDir, file, bytes, 0644, false);
                error != 0) {
                s = Status::failure(durable::errorText(error, m_modHost / host::pathOf(staging) /
                                                                  host::pathOf(file)));
            }
            record.addFile(stagingDir, file);
        }
    }
    if (s) {
        record.addFolder(stagingDir);
        s = record.flush(m_workers, durable::FlushList::Order::Together);
    }
    if (s) {
        s = durable::commit(m_modDir, staging, m_modDir, "Backup");
    }
    if (s) {
        s = durable::syncFolder(m_modDir);
    }
    if (!s) {
        (void)durable::removeTree(m_modDir, staging);
        (void)m_ledger.remove(origin.id);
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
// known folder, in the game whether the mod uses it or not. Backup gets only
// the folders its saved copies go into, and their parents: a folder made
// only to be removed again at the end costs a block allocated and freed,
// which on a mount with discard is a trim the removal waits for.
bool InstallRun::makeKnownFolders() {
    enterPhase(m_progress, EnginePhase::CreatingBackup);
    for (const ModFile& f : m_files) {
        if (f.gameHad && !f.isModInfo) {
            for (std::size_t e = f.entry; e != RootEntry && !m_savingIn[e]; e = knownParent(e)) {
                m_savingIn[e] = true;
            }
        }
    }
    for (std::size_t i = 0; i < RootEntry; ++i) {
        for (FolderNames* names : {&m_backupNames, &m_gameNames}) {
            if (names == &m_backupNames && !m_savingIn[i]) {
                continue;
            }
            if (const auto folder = names->folder(i);
                folder && !durable::exists(*folder) && names->make(i) == 0) {
                (names == &m_gameNames ? m_madeGame : m_madeBackup).push_back(i);
            }
        }
    }
    (void)m_backupNames.folder(RootEntry);
    (void)m_gameNames.folder(RootEntry);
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
    SharedProgress progress(m_done, [this](std::int64_t done) {
        if (m_denominator > 0) {
            reportProgress(m_progress,
                           100.0 * static_cast<double>(done) / static_cast<double>(m_denominator));
        }
    });
    std::vector<FolderRun> runs = folderRuns();
    for (std::vector<FolderBatch> parts = nextBatch(runs); !parts.empty();
         parts = nextBatch(runs)) {
        if (stopRequested(m_progress)) {
            m_stopped = true;
            break;
        }
        runTasks(
            parts.size(), m_workers,
            [&](std::size_t i) {
                saveBatch(parts[i]);
                copyBatch(parts[i], progress);
            },
            &progress);
        for (const FolderBatch& part : parts) {
            m_done += static_cast<std::int64_t>(part.end - part.begin);
        }
        // Recorded as a walk on one thread meets them: the batch's saves,
        // then its copies.
        for (FolderBatch& part : parts) {
            part.saveFailures.moveInto(m_failures);
        }
        for (FolderBatch& part : parts) {
            part.copyFailures.moveInto(m_failures);
        }
        const bool flushed = commitSavedCopies(parts);
        runTasks(parts.size(), m_workers,
                 [&](std::size_t i) { commitReplacements(parts[i], flushed); });
        for (FolderBatch& part : parts) {
            part.replaceFailures.moveInto(m_failures);
            m_report.saved += part.saved;
            m_report.copied += part.copied;
        }
    }
}

// The files are listed folder by folder: one run of them for each known
// folder the mod has files in.
std::vector<InstallRun::FolderRun> InstallRun::folderRuns() const {
    std::vector<FolderRun> runs;
    for (std::size_t k = 0; k < m_files.size(); ++k) {
        if (runs.empty() || m_files[runs.back().next].entry != m_files[k].entry) {
            runs.push_back({k, k});
        }
        runs.back().end = k + 1;
    }
    return runs;
}

// The next batch: up to m_batchFiles files taken evenly from the front of
// every folder's run that has files left, one part for each folder, in
// folder order. A batch of files from a folder or two, as the listing's
// order would give a large mod, would keep all but one or two workers
// idle; one that spans the folders keeps them all busy. Each folder's files
// still go in their listed order, batch after batch.
std::vector<InstallRun::FolderBatch> InstallRun::nextBatch(std::vector<FolderRun>& runs) const {
    std::vector<FolderBatch> parts;
    std::vector<std::size_t> partOf(runs.size(), SIZE_MAX);
    std::size_t room = m_batchFiles;
    for (;;) {
        const std::size_t left = static_cast<std::size_t>(std::count_if(
            runs.begin(), runs.end(), [](const FolderRun& r) { return r.next < r.end; }));
        if (left == 0 || room == 0) {
            break;
        }
        const std::size_t share = std::max<std::size_t>(1, room / left);
        for (std::size_t r = 0; r < runs.size() && room > 0; ++r) {
            FolderRun& run = runs[r];
            const std::size_t take = std::min({share, run.end - run.next, room});
            if (take == 0) {
                continue;
            }
            if (partOf[r] == SIZE_MAX) {
                partOf[r] = parts.size();
                FolderBatch& part = parts.emplace_back();
                part.entry = m_files[run.next].entry;
                part.begin = part.end = run.next;
            }
            parts[partOf[r]].end += take;
            run.next += take;
            room -= take;
        }
    }
    return parts;
}

// Saves the game files of a batch. On the game's own file system a saved
// copy is the game file itself under a second name in Backup (the game's
// name then goes to the mod's file), made without copying a byte; elsewhere
// it is a copy under a hidden name, put in place only once its bytes are on disk.
void InstallRun::saveBatch(FolderBatch& part) {
    for (std::size_t k = part.begin; k < part.end; ++k) {
        const ModFile& f = m_files[k];
        if (!f.isModInfo && f.gameHad) {
            saveFile(part, k);
        }
    }
}

void InstallRun::saveFile(FolderBatch& part, std::size_t k) {
    ModFile& f = m_files[k];
    const std::string rel = relative(f.entry, f.name);
    const auto earlier = m_backupNames.find(f.entry, f.name);
    const auto saved = m_backupNames.file(f.entry, f.name);
    const Place game = gamePlace(f);
    const Place backup =
        placeIn(m_backupNames, f.entry, saved ? host::textOf(saved->filename()) : "");
    if (!saved || !game.dir || !backup.dir) {
        f.failed = true;
        part.saveFailures.add(
            "Cannot save", rel,
            !saved      ? "no host path for " + fileText(m_backup, f.entry, f.name)
            : !game.dir ? durable::sourceError(game.error, placeText(m_gameNames, f.entry, game))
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
        ++part.saved;
        ++part.savedNow;
        m_backupNames.added(f.entry, backup.name);
        return;
    }
    if (linked != EXDEV && linked != EPERM && linked != EMLINK && linked != EINVAL &&
        linked != EEXIST && linked != EOPNOTSUPP) {
        f.failed = true;
        part.saveFailures.add(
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
        part.savedCopies.push_back({backup.dir, std::move(*temp), backup.name, k});
        return;
    }
    f.failed = true;
    part.saveFailures.add("Cannot save", rel, reason);
}

// The mod's files of a batch: a new game file goes in at once (it replaces
// nothing, and the list names it); one that replaces a file waits beside it
// under a hidden name for the flush of the saved copies.
void InstallRun::copyBatch(FolderBatch& part, SharedProgress& progress) {
    for (std::size_t k = part.begin; k < part.end; ++k) {
        progress.step();
        if (!m_files[k].isModInfo && !m_files[k].failed) {
            copyFile(part, k);
        }
    }
}

void InstallRun::copyFile(FolderBatch& part, std::size_t k) {
    const ModFile& f = m_files[k];
    const std::string rel = relative(f.entry, f.name);
    durable::Source source;
    std::string reason;
    const host::Folder* from = sourceDir(f.source);
    if (!openModFile(from, m_sourceErrors[f.source], m_sources[f.source], m_modDir, f.hostName,
                     source, reason)) {
        part.copyFailures.add("Cannot copy", rel, reason);
        return;
    }
    const Place game = gamePlace(f);
    if (!game.dir) {
        part.copyFailures.add(
            "Cannot copy", rel,
            durable::sourceError(game.error, placeText(m_gameNames, f.entry, game)));
        return;
    }
    if (!f.inGame) {
        // Replaced by a new file with normal attributes.
        if (Status s = durable::copyNew(source, *game.dir, game.name); s) {
            ++part.copied;
            m_gameNames.added(f.entry, game.name);
            m_gameWritten[f.entry].addModFile(*game.dir, game.name);
            m_gameWritten[f.entry].addFolder(*game.dir);
        } else {
            part.copyFailures.add("Cannot copy", rel, s.reason());
        }
        return;
    }
    if (auto temp = durable::copyToTemp(source, *game.dir, &reason)) {
        part.replacements.push_back({game.dir, std::move(*temp), game.name, k});
    } else {
        part.copyFailures.add("Cannot copy", rel, reason);
    }
}

// The saved copies must be on disk, bytes and names, before the game files
// they save are replaced: for copied ones a flush of their bytes before they
// take their names, then one flush of each Backup folder that got names and
// of the folders made for them. True when flushed.
bool InstallRun::commitSavedCopies(std::vector<FolderBatch>& parts) {
    // The bytes of the copies that take a name only after this flush: the
    // saved copies, and the game files that replace others. Their write-back
    // started as each was written, so most are on disk by now; the waits
    // begin once every part is copied, so none holds up another's copies,
    // and go to the workers file by file rather than folder by folder: a
    // small mod has its files in one or two folders, and the disk takes
    // waits that come together as one.
    std::vector<Pending*> waits;
    for (FolderBatch& part : parts) {
        for (Pending& p : part.savedCopies) {
            waits.push_back(&p);
        }
    }
    const std::size_t synced = waits.size();
    for (FolderBatch& part : parts) {
        for (Pending& p : part.replacements) {
            waits.push_back(&p);
        }
    }
    runTasks(waits.size(), m_workers, [&](std::size_t i) {
        Pending& p = *waits[i];
        p.flushError =
            i < synced ? host::syncFileData(*p.dir, p.temp) : host::waitWriteBack(*p.dir, p.temp);
    });
    bool flushed = true;
    for (const FolderBatch& part : parts) {
        for (const Pending& p : part.savedCopies) {
            if (p.flushError != 0 && flushed) {
                m_failures.add(
                    "Cannot flush the saved copies",
                    durable::errorText(p.flushError, p.dir->path() / host::pathOf(p.temp)));
                flushed = false;
            }
        }
    }
    std::size_t savedNow = 0;
    runTasks(parts.size(), m_workers, [&](std::size_t i) { commitSavedCopies(parts[i], flushed); });
    for (FolderBatch& part : parts) {
        part.commitFailures.moveInto(m_failures);
        savedNow += part.savedNow;
    }
    if (flushed && savedNow > 0) {
        // The folders that took saved copies and the parents of those made
        // since the last flush, all side by side: each is a wait on the disk.
        durable::FlushList folders;
        for (const FolderBatch& part : parts) {
            if (const host::Folder* dir = m_backupNames.open(part.entry);
                part.savedNow > 0 && dir) {
                folders.addFolder(*dir);
            }
        }
        flushMadeFolders(m_backupNames, m_madeBackup, folders);
        if (Status s = folders.flush(m_workers); !s) {
            m_failures.add("Cannot flush the saved copies in Backup", s.reason());
            flushed = false;
        }
    }
    return flushed;
}

void InstallRun::commitSavedCopies(FolderBatch& part, bool flushed) {
    for (const Pending& p : part.savedCopies) {
        ModFile& f = m_files[p.file];
        Status s = flushed ? durable::commit(*p.dir, p.temp, *p.dir, p.target)
                           : Status::failure("not flushed");
        if (s) {
            f.saved = true;
            ++part.saved;
            ++part.savedNow;
            m_backupNames.added(f.entry, p.target);
        } else {
            f.failed = true;
            if (flushed) {
                part.commitFailures.add("Cannot save", relative(f.entry, f.name), s.reason());
            } else {
                (void)durable::removeFile(*p.dir, p.temp);
            }
        }
    }
}

// The parents of the known folders made since the last flush of that side:
// a folder's own flush does not make its entry in its parent durable.
void InstallRun::flushMadeFolders(FolderNames& names, std::vector<std::size_t>& made,
                                  durable::FlushList& into) {
    for (const std::size_t i : made) {
        if (const host::Folder* dir = names.open(knownParent(i))) {
            into.addFolder(*dir);
        }
    }
    made.clear();
}

// Only once their saved copies are on disk may the game files be replaced,
// each in one step, and each only once its own bytes are.
void InstallRun::commitReplacements(FolderBatch& part, bool flushed) {
    for (const Pending& staged : part.replacements) {
        const ModFile& f = m_files[staged.file];
        if (f.gameHad && (!flushed || !f.saved)) {
            (void)durable::removeFile(*staged.dir, staged.temp);
            continue;
        }
        if (staged.flushError != 0) {
            (void)durable::removeFile(*staged.dir, staged.temp);
            part.replaceFailures.add(
                "Cannot copy", relative(f.entry, f.name),
                durable::errorText(staged.flushError,
                                   staged.dir->path() / host::pathOf(staged.target)));
            continue;
        }
        // Replaced by a new file with normal attributes, read-only or not.
        if (Status s = durable::commit(*staged.dir, staged.temp, *staged.dir, staged.target); s) {
            ++part.copied;
            m_gameNames.added(f.entry, staged.target);
            m_gameWritten[f.entry].addFolder(*staged.dir);
        } else {
            part.replaceFailures.add("Cannot copy", relative(f.entry, f.name), s.reason());
        }
    }
}

// The game's new files and the folders whose entries changed, each known
// folder's on one thread; nothing else on the disk is waited for.
void InstallRun::flushGame() {
    flushMadeFolders(m_gameNames, m_madeGame, m_gameWritten[RootEntry]);
    std::array<Status, GameFolderCount> results;
    results.fill(Status::success());
    // Nothing more is looked up in the game: each folder's names go on the
    // thread that flushed it, side by side, rather than one after another
    // when the run ends (a game of 100,000 files is 100,000 names).
    runTasks(GameFolderCount, m_workers, [&](std::size_t i) {
        results[i] = m_gameWritten[i].flush();
        m_gameNames.forget(i);
    });
    for (Status& s : results) {
        if (!s) {
            m_failures.add("Cannot flush the game folder", s.reason());
            break;
        }
    }
}

void InstallRun::removeEmptyBackupFolders() {
    for (std::size_t i = RootEntry; i-- > 0;) {
        // A Backup made by this install has no folders but those.
        if (m_savingIn[i] || !m_madeNewBackup) {
            (void)m_backupNames.removeIfEmpty(i);
        }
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
    return dir ? *dir / host::pathOf(p.name) : host::pathOf(p.name);
}

} // namespace pellor
