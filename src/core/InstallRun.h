// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/EngineProgress.h"
#include "core/EngineReport.h"
#include "core/EngineSteps.h"
#include "core/FailureLog.h"
#include "core/FolderNames.h"
#include "core/InstallRecord.h"
#include "core/ParallelWork.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace pellor {

class FileSystemService;
class Ledger;

// One install while it runs: the mod's and the game's open folders, their
// names, the mod's files and what happened to each, and the report.
class InstallRun {
public:
    // `mod` is the mod folder's Windows path, `modName` its name, as the
    // ledger keeps it.
    InstallRun(FileSystemService& fs, const std::string& game, const std::string& mod,
               std::string modName, Ledger& ledger, const WorkFolders& work, std::size_t batchFiles,
               unsigned workers, EngineProgress* progress, FailureLog& failures,
               EngineReport& report);

    // A Backup Pellor did not make is moved aside under a name that says
    // so; an earlier install's gets its record. False when nothing may be done.
    bool takeOverBackup(FoundBackup found, const std::string& asideName);
    // Lists the mod's files and which of them the game has, and deletes the
    // temporary files an interrupted run left in the game folders they go to.
    void listFiles(std::int64_t denominator);
    // Makes Backup with the record of the files this install adds, its id
    // written into the ledger first, or extends the record of the one an
    // unfinished uninstall kept.
    // `order` is the install's number, kept in a Backup made now; one kept
    // by an unfinished uninstall keeps the number it has.
    bool makeBackup(std::uint64_t order);
    // Every known folder missing in Backup or the game, and Backup opened.
    bool makeKnownFolders();
    // Saves and replaces the game's files, one batch at a time, each known
    // folder's files of a batch on one of the worker threads. A stop asked
    // for is met before the next batch.
    void copyFiles();
    // Asked to stop, copyFiles left files of the mod out.
    bool stopped() const { return m_stopped; }
    void flushGame();
    // Empty backup folders go, children before parents; Backup itself stays.
    void removeEmptyBackupFolders();

private:
    // The game folder a mod file goes to and its name there.
    struct Place {
        const host::Folder* dir = nullptr;
        std::string name;
        int error = 0;
    };
    // A copy under a temporary name, waiting for the flush of its batch.
    struct Pending {
        const host::Folder* dir; // of both names
        std::string temp;
        std::string target;
        std::size_t file;
        int flushError = 0; // of its bytes
    };
    // The files of a batch in one known folder, worked on by one thread at
    // a time, and what became of them, for the main thread to record.
    struct FolderBatch {
        std::size_t entry = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
        std::vector<Pending> savedCopies; // copied saved copies, not yet in place
        std::vector<Pending> replacements;
        DeferredFailures saveFailures;
        DeferredFailures copyFailures;
        DeferredFailures commitFailures;
        DeferredFailures replaceFailures;
        std::size_t saved = 0;
        std::size_t copied = 0;
        std::size_t savedNow = 0; // saved copies of this batch
    };

    bool setAside(const std::string& asideName);
    bool makeNewBackup(std::uint64_t order);
    bool extendRecord();
    // The files of one known folder not yet in a batch: m_files[next, end).
    struct FolderRun {
        std::size_t next = 0;
        std::size_t end = 0;
    };
    std::vector<FolderRun> folderRuns() const;
    std::vector<FolderBatch> nextBatch(std::vector<FolderRun>& runs) const;
    void saveBatch(FolderBatch& part);
    void saveFile(FolderBatch& part, std::size_t k);
    void copyBatch(FolderBatch& part, SharedProgress& progress);
    void copyFile(FolderBatch& part, std::size_t k);
    void commitSavedCopies(FolderBatch& part, bool flushed);
    bool commitSavedCopies(std::vector<FolderBatch>& parts);
    void commitReplacements(FolderBatch& part, bool flushed);
    void flushMadeFolders(FolderNames& names, std::vector<std::size_t>& made,
                          durable::FlushList& into);

    const host::Folder* sourceDir(std::uint32_t source);
    Place placeIn(FolderNames& names, std::size_t entry, std::string name);
    Place gamePlace(const ModFile& f);
    std::filesystem::path placeText(FolderNames& names, std::size_t entry, const Place& p);

    FileSystemService& m_fs;
    const PathMapper& m_mapper;
    const std::string m_game;
    const std::string& m_mod;
    const std::string m_modName;
    Ledger& m_ledger;
    const std::string m_backup;
    const std::filesystem::path& m_modHost;
    const host::Folder& m_modDir;
    const host::Folder& m_gameDir;
    std::size_t m_batchFiles; // saved copies made durable with one flush
    unsigned m_workers;
    EngineProgress* m_progress;
    FailureLog& m_failures;
    EngineReport& m_report;
    FolderNames m_gameNames;
    FolderNames m_backupNames;

    std::optional<RecordRead> m_record; // of the Backup there is, once read
    std::vector<ModFile> m_files;
    std::vector<std::filesystem::path> m_sources; // the mod's folders the files lie in
    std::vector<host::Folder> m_sourceDirs;
    std::vector<int> m_sourceErrors;
    InstallRecord m_added; // the files the game lacks, in the order listed
    std::int64_t m_denominator = 0;
    std::int64_t m_done = 0;
    const host::Folder* m_backupDir = nullptr;
    bool m_madeNewBackup = false;
    bool m_stopped = false;
    // The known folders of Backup that saved copies go into, and their parents.
    std::array<bool, GameFolderCount> m_savingIn{};
    // Known folders made in Backup and in the game, whose parents' entries
    // the next flush of that side covers.
    std::vector<std::size_t> m_madeBackup;
    std::vector<std::size_t> m_madeGame;
    // By known folder: the game's new files and the folders whose entries
    // changed, made durable at the end.
    std::array<durable::FlushList, GameFolderCount> m_gameWritten;
};

} // namespace pellor
