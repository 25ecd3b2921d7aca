// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ModEngine.h"

#include "core/DurableFiles.h"
#include "core/EngineSteps.h"
#include "core/FailureLog.h"
#include "core/FileSystemService.h"
#include "core/FolderNames.h"
#include "core/GameFolders.h"
#include "core/InstallOrder.h"
#include "core/InstallRun.h"
#include "core/Ledger.h"
#include "core/ModLibrary.h"
#include "core/ParallelWork.h"
#include "core/UninstallRun.h"
#include "platform/CaseFold.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/PathText.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace pellor {

ModEngine::ModEngine(FileSystemService& fs, std::string gameDirectory, std::string pellorDirectory,
                     EngineOptions options)
    : m_fs(fs), m_game(std::move(gameDirectory)), m_pellor(std::move(pellorDirectory)),
      m_options(options) {
    m_options.batchFiles = std::max<std::size_t>(m_options.batchFiles, 1);
}

namespace {

// The ledger is read only for a mod that has a Backup: most have none.
FoundBackup findModBackup(const FileSystemService& fs, std::string_view gameDirectory,
                          std::string_view pellorDirectory, std::string_view mod,
                          const Ledger* ledger) {
    const std::string modPath = modFolder(pellorDirectory, mod);
    if (fs.folderTest(modPath + "\\Backup").empty()) {
        return {};
    }
    if (ledger) {
        return findBackup(fs, gameDirectory, modPath, mod, *ledger);
    }
    return findBackup(fs, gameDirectory, modPath, mod, Ledger::read(fs.mapper(), pellorDirectory));
}

} // namespace

BackupKind backupKind(const FileSystemService& fs, std::string_view gameDirectory,
                      std::string_view pellorDirectory, std::string_view mod) {
    return findModBackup(fs, gameDirectory, pellorDirectory, mod, nullptr).kind;
}

std::optional<std::string> installedElsewhere(const FileSystemService& fs,
                                              std::string_view gameDirectory,
                                              std::string_view pellorDirectory,
                                              std::string_view mod, const Ledger* ledger) {
    FoundBackup found = findModBackup(fs, gameDirectory, pellorDirectory, mod, ledger);
    if (found.kind != BackupKind::OtherGame) {
        return std::nullopt;
    }
    return std::move(found.otherGame);
}

BackupKind ModEngine::backupKind(std::string_view mod) const {
    return pellor::backupKind(m_fs, m_game, m_pellor, mod);
}

std::optional<std::string> ModEngine::installedElsewhere(std::string_view mod) const {
    return pellor::installedElsewhere(m_fs, m_game, m_pellor, mod);
}

std::unordered_set<std::string> ModEngine::installedPaths() const {
    std::unordered_set<std::string> paths;
    for (const InstalledMod& m : installedInOrder(m_fs, m_pellor, m_game)) {
        for (const std::string& rel : touchedPaths(m_fs, m_pellor, m.name)) {
            paths.insert(foldedKey(rel));
        }
    }
    return paths;
}

std::size_t ModEngine::countForcedDeletions(std::string_view mod) const {
    if (!nameProblem(mod).empty()) {
        return 0;
    }
    return forcedDeletions(m_fs, m_game, modFolder(m_pellor, mod), installedPaths()).size();
}

bool ModEngine::hasBackup(std::string_view mod) const {
    const BackupKind kind = backupKind(mod);
    return kind == BackupKind::Pellor || kind == BackupKind::Earlier;
}

std::string ModEngine::setAsideName(std::string_view mod) const {
    const std::string modPath = modFolder(m_pellor, mod);
    std::string name(SetAsideName);
    for (int n = 2; !m_fs.folderTest(modPath + "\\" + name).empty(); ++n) {
        name = std::string(SetAsideName) + " " + std::to_string(n);
    }
    return name;
}

std::size_t ModEngine::countFiles(std::string_view mod) const {
    return listModFiles(m_fs, modFolder(m_pellor, mod), GameFolderCount).size();
}

void ModEngine::removeLeftovers(std::string_view mod) {
    removeModLeftovers(mod);
    const auto gameHost = m_fs.mapper().toHost(m_game);
    const host::Folder gameDir = gameHost ? host::Folder::open(*gameHost) : host::Folder();
    FolderNames gameNames(m_fs.mapper(), m_game, gameDir);
    for (std::size_t i = 0; gameDir && i < GameFolderCount; ++i) {
        if (const host::Folder* h = gameNames.open(i)) {
            durable::removeTemps(*h);
        }
    }
}

void ModEngine::removeModLeftovers(std::string_view mod) {
    const std::string modPath = modFolder(m_pellor, mod);
    const auto& mapper = m_fs.mapper();
    const auto modHost = mapper.toHost(modPath);
    const host::Folder modDir = modHost ? host::Folder::open(*modHost) : host::Folder();
    if (!modDir) {
        return;
    }
    (void)durable::removeTree(modDir, std::string(NewBackupName));
    (void)durable::removeTree(modDir, std::string(OldBackupName));
    // Only Pellor's own Backup can hold its temporary files; a foreign one
    // is left as it is.
    const auto backupHost = mapper.toHost(modPath + "\\Backup");
    if (m_fs.folderTest(modPath + "\\Backup").empty() || !backupHost ||
        !durable::isRegularFile(*backupHost / AddedListName)) {
        return;
    }
    FolderNames backupNames(mapper, modPath + "\\Backup", modDir);
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        if (const host::Folder* h = backupNames.open(i)) {
            durable::removeTemps(*h);
        }
    }
}

namespace {

// The ledger, read for one operation; empty, with the reason in
// `failures`, when it cannot be read: nothing may be done without it.
std::optional<Ledger> readLedger(const FileSystemService& fs, std::string_view pellor,
                                 std::string_view nothingDone, FailureLog& failures) {
    Ledger ledger = Ledger::read(fs.mapper(), pellor);
    if (!ledger.unreadable().empty()) {
        failures.add("Cannot read Pellor's ledger of its installs, nothing " +
                         std::string(nothingDone),
                     ledger.unreadable());
        return std::nullopt;
    }
    return ledger;
}

// A Backup from an install into another game is undone only there. The
// step is worded as the front ends word their own refusal before a run.
bool refusedForOtherGame(const FoundBackup& found, std::string_view mod,
                         std::string_view nothingDone, FailureLog& failures) {
    if (found.kind != BackupKind::OtherGame) {
        return false;
    }
    const std::string where =
        found.otherGame.empty()
            ? std::string("another game directory (by an earlier version of Pellor)")
            : found.otherGame;
    failures.addWithoutReason(std::string(mod) + " is installed into " + where +
                                  ", not into the game directory in use; nothing " +
                                  std::string(nothingDone),
                              {});
    return true;
}

// A name that is not one folder name would lead out of the mods folder.
std::optional<EngineReport> notAModName(std::string_view mod) {
    if (nameProblem(mod).empty()) {
        return std::nullopt;
    }
    EngineReport report;
    report.failures.push_back({"No such mod folder", {}, std::string(mod)});
    return report;
}

} // namespace

EngineReport ModEngine::install(std::string_view mod, std::int64_t denominator,
                                EngineProgress* progress) {
    if (auto refused = notAModName(mod)) {
        return *refused;
    }
    return installSteps(mod, denominator, progress);
}

EngineReport ModEngine::uninstall(std::string_view mod, std::int64_t denominator,
                                  EngineProgress* progress) {
    if (auto refused = notAModName(mod)) {
        return *refused;
    }
    return uninstallSteps(mod, denominator, progress);
}

EngineReport ModEngine::removeMod(std::string_view mod, EngineProgress* progress) {
    if (auto refused = notAModName(mod)) {
        return *refused;
    }
    return removeModSteps(mod, progress);
}

struct ModEngine::Start {
    WorkFolders work;
    Ledger ledger;
    FoundBackup found;
};

std::optional<ModEngine::Start>
ModEngine::startRun(std::string_view mod, const std::string& modPath, std::string_view workNothing,
                    std::string_view nothingDone, FailureLog& failures) {
    auto work = openWorkFolders(m_fs.mapper(), modPath, m_game, workNothing, failures);
    if (!work || !mayWriteGame(*work, m_game, failures)) {
        return std::nullopt;
    }
    removeModLeftovers(mod);
    auto ledger = readLedger(m_fs, m_pellor, nothingDone, failures);
    if (!ledger) {
        return std::nullopt;
    }
    FoundBackup found = findBackup(m_fs, m_game, modPath, mod, *ledger);
    if (refusedForOtherGame(found, mod, nothingDone, failures)) {
        return std::nullopt;
    }
    return Start{std::move(*work), std::move(*ledger), std::move(found)};
}

EngineReport ModEngine::installSteps(std::string_view mod, std::int64_t denominator,
                                     EngineProgress* progress) {
    EngineReport report;
    FailureLog failures(m_fs.mapper(), report);
    const std::string modPath = modFolder(m_pellor, mod);
    auto start = startRun(mod, modPath, "installed", "installed", failures);
    if (!start) {
        return report;
    }
    InstallRun install(m_fs, m_game, modPath, std::string(mod), start->ledger, start->work,
                       m_options.batchFiles, workerCount(m_options.workers), progress, failures,
                       report);
    if (!install.takeOverBackup(std::move(start->found), setAsideName(mod))) {
        return report;
    }
    install.listFiles(denominator);
    if (!install.makeBackup(nextOrder(m_fs, m_pellor, m_game)) || !install.makeKnownFolders()) {
        return report;
    }
    install.copyFiles();
    install.flushGame();
    install.removeEmptyBackupFolders();
    if (install.stopped()) {
        // Undone as an interrupted install is, to the end: the game as before.
        report.merge(uninstallSteps(mod, CountListed, nullptr));
        report.stopped = true;
    }
    return report;
}

std::vector<std::string> ModEngine::modsAbove(std::string_view mod) const {
    const std::vector<InstalledMod> installed = installedInOrder(m_fs, m_pellor, m_game);
    std::vector<std::string> above;
    for (auto it = installed.rbegin();
         it != installed.rend() && foldedKey(it->name) != foldedKey(mod); ++it) {
        above.insert(above.begin(), modFolder(m_pellor, it->name));
    }
    // Not installed itself: nothing stands above it.
    if (above.size() == installed.size()) {
        above.clear();
    }
    return above;
}

EngineReport ModEngine::uninstallSteps(std::string_view mod, std::int64_t denominator,
                                       EngineProgress* progress) {
    EngineReport report;
    FailureLog failures(m_fs.mapper(), report);
    const std::string modPath = modFolder(m_pellor, mod);
    auto start = startRun(mod, modPath, "restored", "uninstalled", failures);
    if (!start) {
        return report;
    }
    UninstallRun uninstall(m_fs, m_game, modPath, std::string(mod), start->ledger, start->work,
                           workerCount(m_options.workers), progress, failures, report);
    const BackupKind kind = start->found.kind;
    if (kind == BackupKind::Pellor || kind == BackupKind::Earlier) {
        uninstall.setModsAbove(modsAbove(mod));
    } else {
        uninstall.setProtectedPaths(installedPaths());
    }
    if (!uninstall.openBackup(std::move(start->found)) || !uninstall.listFiles(denominator)) {
        return report;
    }
    // A stop is met between the phases: each leaves a Backup that the next
    // uninstall finishes from, and the mod installed until then.
    const auto stop = [&] {
        report.stopped = stopRequested(progress);
        return report.stopped;
    };
    if (stop()) {
        return report;
    }
    uninstall.deleteAddedFiles();
    if (stop()) {
        return report;
    }
    uninstall.restoreSavedCopies();
    uninstall.deleteSavedCopies();
    if (uninstall.hasBackup() && !stop()) {
        uninstall.retireBackup();
    }
    return report;
}

EngineReport ModEngine::removeModSteps(std::string_view mod, EngineProgress* progress) {
    EngineReport report;
    FailureLog failures(m_fs.mapper(), report);
    const std::string modPath = modFolder(m_pellor, mod);
    const auto modHost = m_fs.mapper().toHost(modPath);
    if (!modHost || m_fs.folderTest(modPath).empty()) {
        failures.add("No such mod folder", modPath);
        return report;
    }
    const auto ledger = readLedger(m_fs, m_pellor, "removed", failures);
    if (!ledger) {
        return report;
    }
    const FoundBackup found = findBackup(m_fs, m_game, modPath, mod, *ledger);
    if (refusedForOtherGame(found, mod, "removed", failures)) {
        return report;
    }
    if (found.kind == BackupKind::Pellor || found.kind == BackupKind::Earlier) {
        // The game gets its own files back before their saved copies go.
        report.merge(uninstallSteps(mod, CountListed, progress));
        if (report.stopped) {
            return report; // the mod stays, installed, to be removed again
        }
        if (!m_fs.folderTest(modPath + "\\Backup").empty()) {
            failures.add("Mod folder kept", "the mod could not be uninstalled completely");
            return report;
        }
    }

    // Everything goes through handles opened here, the mod folder's own
    // without following a link: a mod folder that is a link, or becomes one
    // meanwhile, loses only the link, never what it points to.
    int error = 0;
    const host::Folder modsDir = host::Folder::open(modHost->parent_path(), true, &error);
    const std::string modName = host::textOf(modHost->filename());
    const auto info = host::fileInfo(*modHost, false);
    const bool modIsLink = info && info->isLink;
    const host::Folder modDir =
        modsDir && !modIsLink ? modsDir.sub(modName, &error) : host::Folder();
    if (!modsDir || (!modIsLink && !modDir)) {
        failures.add("Cannot delete the mod folder", durable::sourceError(error, *modHost));
        return report;
    }
    FolderNames modNames(m_fs.mapper(), modPath, modDir);
    std::vector<std::pair<const host::Folder*, std::string>> doomed;
    if (!modIsLink) {
        for (std::size_t i = 0; i < RootEntry; ++i) {
            // A folder reached through a link lies elsewhere: only the link goes.
            const host::Folder* folder = modNames.open(i);
            if (!folder) {
                continue;
            }
            for (DirEntry& entry : m_fs.list(fileText(modPath, i, "*.*"), ListMode::FilesOnly)) {
                doomed.emplace_back(folder, std::move(entry.hostName));
            }
        }
    }
    const std::size_t count = doomed.size();
    for (std::size_t k = 0; k < count; ++k) {
        reportProgress(progress, 100.0 * static_cast<double>(k) / static_cast<double>(count));
        // A read-only file stays for the forced deletion below.
        if (durable::removeFile(*doomed[k].first, doomed[k].second)) {
            ++report.deleted;
        }
    }
    if (!modIsLink) {
        for (std::size_t i = RootEntry; i-- > 0;) {
            (void)modNames.removeIfEmpty(i);
        }
    }
    if (Status s = durable::removeTree(modsDir, modName); !s) {
        failures.add("Cannot delete the mod folder", s.reason());
    }
    return report;
}

NewFolderResult ModEngine::makeModFolder(std::string_view name) {
    // Outside input that makes a path: it must be one name Windows would make,
    // checked before any lookup ("*" would match another folder as a pattern).
    if (!nameProblem(name).empty() || isReservedName(name)) {
        return NewFolderResult::InvalidName;
    }
    if (isHiddenName(name)) {
        return NewFolderResult::HiddenName;
    }
    const std::string path = modFolder(m_pellor, name);
    if (!m_fs.folderTest(path).empty()) {
        return NewFolderResult::AlreadyExists;
    }
    (void)m_fs.makeFolder(path);
    return m_fs.folderTest(path).empty() ? NewFolderResult::InvalidName : NewFolderResult::Made;
}

bool isInstalled(const FileSystemService& fs, std::string_view pellorDirectory,
                 std::string_view gameDirectory, std::string_view modName, const Ledger* ledger) {
    // Stored exactly as "Backup", which findBackup takes in any letter case.
    if (fs.folderTest(modFolder(pellorDirectory, modName) + "\\Backup") != "Backup") {
        return false;
    }
    const BackupKind kind = findModBackup(fs, gameDirectory, pellorDirectory, modName, ledger).kind;
    return kind == BackupKind::Pellor || kind == BackupKind::Earlier;
}

} // namespace pellor
