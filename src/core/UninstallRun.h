// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/EngineProgress.h"
#include "core/EngineReport.h"
#include "core/EngineSteps.h"
#include "core/FailureLog.h"
#include "core/FolderNames.h"
#include "core/InstallRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pellor {

class FileSystemService;
class Ledger;

// One uninstall while it runs: the mod's and the game's open folders, their
// names, the files worked on and what happened to each, and the report.
class SharedProgress;

class UninstallRun {
public:
    // `mod` is the mod folder's Windows path, `modName` its name, as the
    // ledger keeps it.
    UninstallRun(FileSystemService& fs, const std::string& game, const std::string& mod,
                 std::string modName, Ledger& ledger, const WorkFolders& work, unsigned workers,
                 EngineProgress* progress, FailureLog& failures, EngineReport& report);

    // Opens Backup when it is Pellor's or an earlier install's (which gets
    // its record first). False when nothing may be done.
    bool openBackup(FoundBackup found);
    // What to work on. With Pellor's Backup the work comes from it alone:
    // the files its record names go, its saved copies come back, whatever
    // the mod holds now. Without one (none, or one Pellor did not make)
    // the files of forcedDeletions go, as the user was warned, and nothing
    // comes back. The temporary files an interrupted run left in the game
    // folders worked on go too.
    bool listFiles(std::int64_t denominator);
    // The paths (folded, relative to the game) that installed mods touched:
    // an uninstall without Backup leaves them. Set before listFiles.
    void setProtectedPaths(std::unordered_set<std::string> paths) {
        m_protected = std::move(paths);
    }
    // The mods installed after this one, nearest first (their folders'
    // Windows paths). A path one of them also touched is the nearest one's
    // in the game: it stays there, and this mod's record of it passes to
    // that mod instead of being undone. Set before listFiles.
    void setModsAbove(std::vector<std::string> modPaths) { m_above = std::move(modPaths); }
    // Both work on the known folders side by side, each on one thread.
    void deleteAddedFiles();
    void restoreSavedCopies();
    void deleteSavedCopies();
    bool hasBackup() const { return m_backupHost.has_value(); }
    // Empty backup folders go, then Backup itself in one step, once nothing
    // but the record is left in it.
    void retireBackup();

private:
    bool listFromBackup();
    // A mod above this one, once its Backup is opened for a hand-over.
    struct Receiver {
        std::string backup;
        std::optional<std::filesystem::path> backupHost;
        host::Folder modDir;
        std::unique_ptr<FolderNames> names;
        std::optional<InstallRecord> record;
        std::unordered_set<std::string> touched; // folded relative paths
    };
    void handOverCoveredFiles();
    bool handOver(const ModFile& f, Receiver& to);
    bool handOverAdded(const ModFile& f, Receiver& to);
    bool handOverSaved(const ModFile& f, Receiver& to);
    // What the work on one known folder did, for the main thread to record.
    struct FolderResult {
        DeferredFailures failures;
        std::size_t count = 0;
        bool changedGame = false;
        bool addedFileStays = false;
    };
    // The range of m_files in known folder `entry` (they are sorted by folder).
    std::pair<std::size_t, std::size_t> filesIn(std::size_t entry) const;
    void deleteAddedFiles(std::size_t entry, FolderResult& result, SharedProgress& progress);
    void restore(ModFile& f, FolderResult& result);
    void dropSecondNames(std::size_t entry);
    std::vector<std::string> leftInBackup() const;

    FileSystemService& m_fs;
    const PathMapper& m_mapper;
    const std::string& m_game;
    const std::string& m_mod;
    const std::string m_modName;
    Ledger& m_ledger;
    const std::string m_backup;
    const host::Folder& m_modDir;
    const host::Folder& m_gameDir;
    unsigned m_workers;
    EngineProgress* m_progress;
    FailureLog& m_failures;
    EngineReport& m_report;
    FolderNames m_gameNames;
    FolderNames m_backupNames;

    std::optional<std::filesystem::path> m_backupHost; // of a Backup to restore from
    const host::Folder* m_backupDir = nullptr;
    RecordRead m_record;
    std::vector<ModFile> m_files;
    std::vector<std::string> m_above;
    std::unordered_set<std::string> m_protected;
    std::vector<std::size_t> m_modFiles; // the files worked on but ModInfo.txt, in folder order
    std::int64_t m_denominator = 0;
    // The part of the bar's first half that deleting the added files takes,
    // as their share of the files deleted and restored; restoring takes the
    // rest of that half.
    double m_deleteShare = 0;
    bool m_changedGame = false;
    bool m_addedFileStays = false; // Backup must keep the record for another uninstall
    // Two mod files whose names differ in letter case alone share one game
    // file and one saved copy: it goes back once. By known folder.
    std::array<std::unordered_set<std::string>, GameFolderCount> m_restoredPaths;
    // By known folder: the game's copied-back files and the folders whose
    // entries changed, made durable before any saved copy goes.
    std::array<durable::FlushList, GameFolderCount> m_gameWritten;
};

} // namespace pellor
