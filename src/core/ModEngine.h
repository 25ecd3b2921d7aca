// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/BackupNames.h"
#include "core/EngineProgress.h"
#include "core/EngineReport.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pellor {

class FailureLog;
class FileSystemService;
class Ledger;

// HiddenName: a name the mods folder would never list (isHiddenName).
enum class NewFolderResult { Made, AlreadyExists, InvalidName, HiddenName };

BackupKind backupKind(const FileSystemService& fs, std::string_view gameDirectory,
                      std::string_view pellorDirectory, std::string_view mod);
// A mod is installed while its folder holds a folder stored exactly as
// "Backup" that an install into this game made (see BackupKind): one the
// mod came with is not. `ledger`, when given, saves reading it again.
bool isInstalled(const FileSystemService& fs, std::string_view pellorDirectory,
                 std::string_view gameDirectory, std::string_view modName,
                 const Ledger* ledger = nullptr);
// The game directory the mod is installed into when that is another one
// than `gameDirectory` (empty text when an earlier version did not record
// it); nothing otherwise.
std::optional<std::string> installedElsewhere(const FileSystemService& fs,
                                              std::string_view gameDirectory,
                                              std::string_view pellorDirectory,
                                              std::string_view mod, const Ledger* ledger = nullptr);
struct EngineOptions {
    // Saved copies are made durable in batches of this many files: one flush
    // round per batch, of the batch's own files and folders. No game file is
    // replaced before the round that covers its saved copy.
    std::size_t batchFiles = 2000;
    // Threads that work on the known folders side by side: 0 for the
    // machine's cores, never more than 8.
    unsigned workers = 0;
};

// The disk work of install, uninstall, removal and new mod folders, over the
// game's known folders, on Windows path texts. It asks nothing: the window or
// the command line asks first and then calls one of these.
//
// Crash safety: a game file is replaced in one step (rename) and only once
// its saved copy is on disk; a saved copy is the game file itself under a
// second name in Backup where both share a file system, else a copy flushed
// before it takes its name; a new file is linked in only when complete.
// `Backup` appears in one step with the install record (the hidden list of
// the game files the install adds); uninstall deletes a saved copy only
// after its restore is on disk and makes `Backup` disappear in one step at
// its end. An interrupted install or uninstall is finished by running
// uninstall again.
//
// Uninstall works from the record and the saved copies, never from the
// mod's present files: a mod changed while installed still comes out
// whole. Nothing in a Backup that Pellor did not make is put into the game
// or decides what is deleted from it.
class ModEngine {
public:
    ModEngine(FileSystemService& fs, std::string gameDirectory, std::string pellorDirectory,
              EngineOptions options = {});

    // Measure progress against the files the operation's own walk lists.
    static constexpr std::int64_t CountListed = pellor::CountListed;

    // The disk steps of an install (the mod must not be installed, or its
    // Backup is kept and extended). A Backup Pellor did not make is first
    // moved aside (see EngineReport::setAside). `denominator` is the file count the
    // progress is measured against (0 when there is none, CountListed for
    // the walk's own count).
    EngineReport install(std::string_view mod, std::int64_t denominator,
                         EngineProgress* progress = nullptr);
    // The disk steps of an uninstall; a mod that is not installed has the
    // files countForcedDeletions counts deleted from the game, as the user
    // was warned. A mod installed into another game is refused.
    EngineReport uninstall(std::string_view mod, std::int64_t denominator,
                           EngineProgress* progress = nullptr);
    // Deletes the mod folder; an installed mod is uninstalled first, and when
    // that leaves its Backup in place the folder is kept.
    EngineReport removeMod(std::string_view mod, EngineProgress* progress = nullptr);
    // Makes a new, empty mod folder; the name must stay inside the mods folder
    // and be one it lists.
    NewFolderResult makeModFolder(std::string_view name);

    // The mod's Backup in any letter case, made by Pellor or by an earlier
    // install: what install and removal take for "installed", and what
    // uninstall warns about.
    bool hasBackup(std::string_view mod) const;
    BackupKind backupKind(std::string_view mod) const;
    std::optional<std::string> installedElsewhere(std::string_view mod) const;
    // How many game files an uninstall of the mod without Pellor's Backup
    // deletes: those that hold the mod's bytes and no installed mod touched.
    std::size_t countForcedDeletions(std::string_view mod) const;
    // The name install would give a Backup Pellor did not make.
    std::string setAsideName(std::string_view mod) const;
    // The files directly in the mod's known folders (every spelling of
    // each), ModInfo.txt included: the count progress is measured against
    // when no other is at hand.
    std::size_t countFiles(std::string_view mod) const;
    // Deletes what an interrupted install or uninstall of the mod left behind
    // (temporary files in the game and in Backup, half-made or half-removed
    // Backup folders). Install and uninstall start with it.
    void removeLeftovers(std::string_view mod);

    // Hidden names inside the mod folder.
    static constexpr std::string_view AddedListName = pellor::AddedListName;
    static constexpr std::string_view NewBackupName = pellor::NewBackupName;
    static constexpr std::string_view OldBackupName = pellor::OldBackupName;

private:
    // The mod's own leftovers (the half-made or half-removed Backup folders,
    // the temporary files in Backup); the game's are the runs' to clear, in
    // the folders they work in.
    void removeModLeftovers(std::string_view mod);
    // What install and uninstall start from: the open folders, the
    // leftovers cleared, the ledger and the mod's Backup, or nothing (the
    // reason in `failures`) when the run may not go on.
    struct Start;
    std::optional<Start> startRun(std::string_view mod, const std::string& modPath,
                                  std::string_view workNothing, std::string_view nothingDone,
                                  FailureLog& failures);
    // The operations themselves, once the mod's name is known to be one folder name.
    EngineReport installSteps(std::string_view mod, std::int64_t denominator,
                              EngineProgress* progress);
    EngineReport uninstallSteps(std::string_view mod, std::int64_t denominator,
                                EngineProgress* progress);
    EngineReport removeModSteps(std::string_view mod, EngineProgress* progress);
    // The folders of the mods installed after this one, nearest first.
    std::vector<std::string> modsAbove(std::string_view mod) const;
    // Every path (folded, relative to the game) an installed mod touched.
    std::unordered_set<std::string> installedPaths() const;

    FileSystemService& m_fs;
    std::string m_game;
    std::string m_pellor;
    EngineOptions m_options;
};

} // namespace pellor
