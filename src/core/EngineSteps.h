// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/BackupNames.h"
#include "core/DurableFiles.h"
#include "core/EngineProgress.h"
#include "core/InstallRecord.h"
#include "platform/HostFiles.h"
#include "platform/Status.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pellor {

class FailureLog;
class FileSystemService;
class Ledger;
class PathMapper;

// The pieces the engine's install, uninstall and removal are built from.

// Equal bytes in two regular files, opened without blocking.
bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b);

// A value from 0 to 100; one outside (a count that cannot be computed) is not reported.
void reportProgress(EngineProgress* progress, double value);
void enterPhase(EngineProgress* progress, EnginePhase phase);
bool stopRequested(const EngineProgress* progress);

// One file of the mod in one of the known folders.
struct ModFile {
    std::string name;     // its Windows text
    std::string hostName; // as stored in the mod
    std::uint8_t entry = 0;
    std::uint32_t source = 0; // the mod's folder it lies in (of the listing's sources)
    bool isModInfo = false;
    bool gameHad = false; // install: the game had this file
    bool inGame = false;  // install: a file of that name is in the game (the game's or not)
    bool saved = false;   // a saved copy exists (or was just made)
    bool failed = false;
    bool restored = false;
    bool movedBack = false; // restored by moving the saved copy itself
    std::string gameName;   // the game file's stored name, when it differs
};

// The mod's files in every spelling of each known folder, entry by entry;
// sources, when given, receives the host folders the files' source indexes.
// Names no Windows program could open are passed over, each with its reason.
// The folders are read on up to `workers` threads; the result is the same.
std::vector<ModFile> listModFiles(const FileSystemService& fs, std::string_view mod,
                                  std::size_t entries,
                                  std::vector<std::filesystem::path>* sources = nullptr,
                                  std::vector<std::string>* skipped = nullptr,
                                  unsigned workers = 1);

// Opens a mod file for copying. A link in the mod (the file, or a folder on
// the way) is followed only to a file inside the mod's own folder, which is
// then opened at its place there one folder at a time; a link to anything
// outside is refused.
bool openModFile(const host::Folder* dir, int dirError, const std::filesystem::path& dirPath,
                 const host::Folder& modDir, const std::string& name, durable::Source& source,
                 std::string& reason);

// The mod's and the game's folders, opened for every step that follows,
// and a Backup that is no link; empty, with the reason in `failures`, otherwise.
struct WorkFolders {
    std::optional<std::filesystem::path> modHost;
    host::Folder modDir;
    host::Folder gameDir;
};
std::optional<WorkFolders> openWorkFolders(const PathMapper& mapper, const std::string& modPath,
                                           const std::string& game, std::string_view nothingDone,
                                           FailureLog& failures);

// Whether this process may make entries in the game folder, asked of the
// host by making a temporary file there and removing it again: the one
// answer that holds for every rule the host keeps (permission bits, a
// read-only mount, the rights "Program Files" asks on Windows), and for root.
// When it may not, the one failure says so and what the player can do, and
// the operation changes nothing.
bool mayWriteGame(const WorkFolders& work, const std::string& game, FailureLog& failures);

// What the mod's Backup is, and what reading its record found (for a
// Backup that is a folder): the record is read once per operation.
struct FoundBackup {
    BackupKind kind = BackupKind::None;
    RecordRead read;
    // With OtherGame: the game directory its record names, empty for a
    // record of an earlier version (which names none).
    std::string otherGame;
};
// A Backup is Pellor's only when its record's id is the ledger's for this
// mod folder, and it is used only in the game its record names. One from
// before the ledger (no record, or a record that names no install) is an
// earlier install's when the game holds the mod's files, byte for byte:
// with a record, the files it says were added (every file the mod provides,
// when it names none); without one, every file the mod provides.
FoundBackup findBackup(const FileSystemService& fs, std::string_view gameDirectory,
                       const std::string& modPath, std::string_view mod, const Ledger& ledger);

// An earlier install's Backup gets the record it lacks before anything
// changes: the mod's files without a saved copy are the ones it added. From
// then on it is Pellor's and survives an interrupted run like one. `record`
// becomes what was written; false, with the reason in `failures` (nothing
// `nothingDone`), when it cannot be written.
// The record keeps the files it lists, when there is one, and gains the
// install's id and the game; the ledger's entry is written first.
bool adoptEarlierBackup(const FileSystemService& fs, std::string_view gameDirectory,
                        const std::string& modPath, std::string_view mod,
                        const std::filesystem::path& backupHost, std::string_view nothingDone,
                        Ledger& ledger, FailureLog& failures, RecordRead& record);

// The files an uninstall of a mod without Pellor's Backup deletes: the
// mod's files that the game holds byte for byte as the mod has them, but
// none of the paths (folded, relative to the game) that installed mods
// touched. Nothing comes back for them: only what is the mod's own goes.
std::vector<ModFile> forcedDeletions(const FileSystemService& fs, std::string_view gameDirectory,
                                     const std::string& modPath,
                                     const std::unordered_set<std::string>& protectedPaths,
                                     unsigned workers = 1);

// The side of a rename or link from `from` to `to` that made it fail, so
// that a reason names the file whose step failed: the source when it is
// gone or its own name is the one too long, or, for a rename, when its
// folder may not be changed; the target (its folder full, missing, too
// deep or not writable) otherwise.
const std::filesystem::path& failedSide(int error, const std::filesystem::path& from,
                                        const std::filesystem::path& to, bool renames);

} // namespace pellor
