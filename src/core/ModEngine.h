#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

class FileSystemService;

// The phases whose captions the main window shows on its buttons.
enum class EnginePhase {
    CreatingBackup,
    CopyingFiles,
    DeletingFiles,
    RestoringBackup,
    DeletingBackup
};
// "Creating backup", "Copying files", "Deleting files", "Restoring backup", "Deleting backup".
std::string_view phaseCaption(EnginePhase phase);

// How a long operation shows that it is moving. Values are 0 to 100; a value
// that cannot be computed is simply not reported, so the bar keeps its last one.
class EngineProgress {
public:
    virtual ~EngineProgress() = default;
    virtual void phase(EnginePhase) {}
    virtual void value(double) {}
};

// One step that failed: what was done, the Windows path of what it was done
// to (a game file relative to its folder, or a folder in full; empty when
// it names none) and why, naming files by their Windows paths (none for a
// step that needs no reason).
struct EngineFailure {
    std::string step; // "Cannot copy", "Backup kept"
    std::string path;
    std::optional<std::string> reason;

    // "Cannot copy odf\fdestroy.odf: Permission denied: C:\...\fdestroy.odf".
    std::string text() const;
};

// What an operation did, and every step that failed with its reason.
struct EngineReport {
    std::size_t copied = 0;   // mod files copied into the game
    std::size_t saved = 0;    // game files saved into Backup
    std::size_t restored = 0; // saved copies put back into the game
    std::size_t deleted = 0;  // files deleted from the game (or, on removal, from the mod)
    std::vector<EngineFailure> failures;
    // The name a Backup that Pellor did not make was given when the install
    // moved it aside; empty when there was none.
    std::string setAside;

    bool ok() const { return failures.empty(); }
    // Each failure as text, in order.
    std::vector<std::string> failureTexts() const;
    void merge(const EngineReport& other);
};

enum class NewFolderResult { Made, AlreadyExists, InvalidName };

// What the mod's Backup (in any letter case) is.
enum class BackupKind {
    None,    // there is none
    Pellor,  // made by an install of Pellor: it holds the install record
    Earlier, // no record, but the game holds every file the mod provides
    Foreign  // anything else: shipped with the mod, or a file of that name
};
BackupKind backupKind(const FileSystemService& fs, std::string_view gameDirectory,
                      std::string_view pellorDirectory, std::string_view mod);
// Where install moves a Backup that Pellor did not make: a free name in the mod folder.
inline constexpr std::string_view SetAsideName = "Backup (not made by Pellor)";

struct EngineOptions {
    // Saved copies are made durable in batches of this many files: one flush
    // per batch instead of one per file. No game file is replaced before the
    // flush that covers its saved copy.
    std::size_t batchFiles = 2000;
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
    static constexpr std::int64_t CountListed = -1;

    // The disk steps of an install (the mod must not be installed, or its
    // Backup is kept and extended). A Backup Pellor did not make is first
    // moved aside (see EngineReport::setAside). `denominator` is the file count the
    // progress is measured against (0 when there is none, CountListed for
    // the walk's own count).
    EngineReport install(std::string_view mod, std::int64_t denominator,
                         EngineProgress* progress = nullptr);
    // The disk steps of an uninstall; a mod that is not installed has every
    // file it provides deleted from the game, as the user was warned.
    EngineReport uninstall(std::string_view mod, std::int64_t denominator,
                           EngineProgress* progress = nullptr);
    // Deletes the mod folder; an installed mod is uninstalled first, and when
    // that leaves its Backup in place the folder is kept.
    EngineReport removeMod(std::string_view mod, EngineProgress* progress = nullptr);
    // Makes a new, empty mod folder; the name must stay inside the mods folder.
    NewFolderResult makeModFolder(std::string_view name);

    // The mod's Backup in any letter case, made by Pellor or by an earlier
    // install: what install and removal take for "installed", and what
    // uninstall warns about.
    bool hasBackup(std::string_view mod) const;
    BackupKind backupKind(std::string_view mod) const;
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
    static constexpr std::string_view AddedListName = ".pellor-added"; // the record, in Backup
    static constexpr std::string_view NewBackupName = ".pellor-Backup-new";
    static constexpr std::string_view OldBackupName = ".pellor-Backup-old";

private:
    // The operations themselves, once the mod's name is known to be one folder name.
    EngineReport installSteps(std::string_view mod, std::int64_t denominator,
                              EngineProgress* progress);
    EngineReport uninstallSteps(std::string_view mod, std::int64_t denominator,
                                EngineProgress* progress);
    EngineReport removeModSteps(std::string_view mod, EngineProgress* progress);

    FileSystemService& m_fs;
    std::string m_game;
    std::string m_pellor;
    EngineOptions m_options;
};

} // namespace pellor
