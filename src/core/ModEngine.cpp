#include "core/ModEngine.h"

#include "core/DurableFiles.h"
#include "core/FileSystemService.h"
#include "core/GameFolders.h"
#include "core/ModLibrary.h"
#include "platform/HostFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace pellor {
namespace {

constexpr std::string_view ModInfoName = "ModInfo.txt";
constexpr std::string_view AddedListHeader = "Pellor added files 1";
constexpr std::size_t RootEntry = GameFolderCount - 1;

// base + "\" + entry, without the entry's trailing "\" (the base itself for the root).
std::string folderText(std::string_view base, std::size_t entry) {
    std::string_view e = GameFolders()[entry];
    if (e.empty()) {
        return std::string(base);
    }
    e.remove_suffix(1);
    return std::string(base) + "\\" + std::string(e);
}

std::string fileText(std::string_view base, std::size_t entry, std::string_view name) {
    return std::string(base) + "\\" + std::string(GameFolders()[entry]) + std::string(name);
}

std::string relative(std::size_t entry, std::string_view name) {
    return std::string(GameFolders()[entry]) + std::string(name);
}

// Windows compares these paths without regard to letter case.
std::string folded(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

// Host paths of the files in one base folder's known folders. Each folder is
// read once, names and types together, and every lookup in it is answered
// from that reading without regard to letter case: a walk over many files
// costs no system call per file. The engine is the only one changing these
// folders while it runs, and tells this index what it adds.
//
// Each folder is also opened once, from `root` (an open folder at or above
// the base) down, without following a link on the way: every step in it
// works on that handle, so a known folder that is a link, or becomes one
// while the engine runs, is never entered.
class FolderNames {
public:
    FolderNames(const PathMapper& mapper, std::string base, const host::Folder& root)
        : m_mapper(mapper), m_base(std::move(base)), m_root(root) {}

    std::optional<fs::path> folder(std::size_t entry) {
        Folder& f = m_folders[entry];
        if (!f.resolved) {
            f.dir = m_mapper.toHost(folderText(m_base, entry));
            f.resolved = true;
        }
        return f.dir;
    }

    // The stored name of the entry of that name (in any letter case) and
    // whether it is a regular file, when there is one.
    struct Found {
        std::string name;
        bool regular = false;
    };
    std::optional<Found> find(std::size_t entry, const std::string& name) {
        const auto dir = folder(entry);
        if (!dir) {
            return std::nullopt;
        }
        Folder& f = index(entry, *dir);
        if (const auto it = f.names.find(folded(name)); it != f.names.end()) {
            const Name& n = it->second;
            if (n.stored == name || !n.twins) {
                return Found{n.stored, regular(*dir / n.stored, n.type)};
            }
            // Two spellings: the exact one comes first.
            if (durable::exists(*dir / name)) {
                return Found{name, durable::isRegularFile(*dir / name)};
            }
            return Found{n.stored, regular(*dir / n.stored, n.type)};
        }
        if (std::any_of(name.begin(), name.end(), [](char c) { return c & 0x80; })) {
            // Letters beyond ASCII: let the mapper's own matching decide.
            auto mapped = m_mapper.toHost(fileText(m_base, entry, name));
            if (mapped && durable::exists(*mapped)) {
                return Found{mapped->filename().string(), durable::isRegularFile(*mapped)};
            }
        }
        return std::nullopt;
    }

    // The entry of that name (in any letter case), when there is one.
    std::optional<fs::path> existing(std::size_t entry, const std::string& name) {
        if (auto found = find(entry, name)) {
            return *folder(entry) / found->name;
        }
        return std::nullopt;
    }

    // Where a file of that name is or would be made.
    std::optional<fs::path> file(std::size_t entry, const std::string& name) {
        if (auto found = existing(entry, name)) {
            return found;
        }
        const auto dir = folder(entry);
        return dir ? std::optional<fs::path>(*dir / name) : std::nullopt;
    }

    // The folder, open; null (with the reason in error) when it is missing
    // or a link, or a link lies on the way to it.
    const host::Folder* open(std::size_t entry, int* error = nullptr) {
        Folder& f = m_folders[entry];
        if (!f.opened) {
            f.opened = true;
            f.openError = ENOENT;
            if (const auto rel = below(entry)) {
                f.handle = m_root.sub(*rel, &f.openError);
            }
        }
        if (error) {
            *error = f.openError;
        }
        return f.handle ? &f.handle : nullptr;
    }

    // Makes the folder inside its parent's open handle; 0 or the errno value.
    int make(std::size_t entry) {
        const auto rel = below(entry);
        if (!rel || rel->filename().empty() || *rel == ".") {
            return EINVAL;
        }
        int error = 0;
        const host::Folder parent = m_root.sub(rel->parent_path(), &error);
        if (parent) {
            error = durable::makeFolder(parent, rel->filename().string());
        }
        if (error == 0) {
            m_folders[entry].opened = false; // open it afresh at its next use
        }
        return error;
    }

    // Removes the folder when it is empty, inside its parent's open handle;
    // 0 or the errno value.
    int removeIfEmpty(std::size_t entry) {
        const auto rel = below(entry);
        if (!rel || rel->filename().empty() || *rel == ".") {
            return EINVAL;
        }
        int error = 0;
        const host::Folder parent = m_root.sub(rel->parent_path(), &error);
        return parent ? durable::removeEmptyFolder(parent, rel->filename().string()) : error;
    }

    // A regular file made under this name since the folder was read.
    void added(std::size_t entry, const std::string& name) {
        Folder& f = m_folders[entry];
        if (f.indexed) {
            note(f, name, DT_REG);
        }
    }

private:
    struct Name {
        std::string stored; // the first spelling in directory order
        unsigned char type = DT_UNKNOWN;
        bool twins = false; // another entry differs from it in letter case alone
    };
    struct Folder {
        bool resolved = false;
        bool indexed = false;
        bool opened = false;
        std::optional<fs::path> dir;
        host::Folder handle;
        int openError = 0;
        std::unordered_map<std::string, Name> names; // by folded name
    };

    // The folder's host path relative to the root, when it lies below it.
    std::optional<fs::path> below(std::size_t entry) {
        const auto dir = folder(entry);
        if (!dir) {
            return std::nullopt;
        }
        fs::path rel = dir->lexically_relative(m_root.path());
        if (rel.empty() || *rel.begin() == "..") {
            return std::nullopt;
        }
        return rel;
    }

    static void note(Folder& f, const std::string& name, unsigned char type) {
        const auto [it, inserted] = f.names.try_emplace(folded(name), Name{name, type, false});
        if (!inserted && it->second.stored != name) {
            it->second.twins = true;
        }
    }

    static bool regular(const fs::path& path, unsigned char type) {
        return type == DT_REG || (type != DT_DIR && durable::isRegularFile(path));
    }

    Folder& index(std::size_t entry, const fs::path&) {
        Folder& f = m_folders[entry];
        if (!f.indexed) {
            if (const host::Folder* h = open(entry)) {
                durable::forEachEntry(
                    *h, [&f](const std::string& name, unsigned char type) { note(f, name, type); });
            }
            f.indexed = true;
        }
        return f;
    }

    const PathMapper& m_mapper;
    std::string m_base;
    const host::Folder& m_root;
    std::array<Folder, GameFolderCount> m_folders;
};

// Opens a mod file for copying. A link in the mod (the file, or a folder on
// the way) is followed only to a file inside the mod's own folder, which is
// then opened at its place there one folder at a time; a link to anything
// outside is refused.
bool openModFile(FolderNames& modNames, const host::Folder& modDir, std::size_t entry,
                 const std::string& name, durable::Source& source, std::string& reason) {
    const auto dir = modNames.folder(entry);
    if (!dir) {
        reason = "no host path";
        return false;
    }
    const fs::path path = *dir / name;
    int error = ELOOP;
    if (const host::Folder* h = modNames.open(entry, &error)) {
        error = durable::openSource(*h, name, source);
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
        reason = "A link to outside the mod, not followed: " + path.string();
        return false;
    }
    const host::Folder parent = modDir.sub(rel.parent_path(), &error);
    if (parent) {
        error = durable::openSource(parent, rel.filename().string(), source);
    }
    if (error != 0) {
        reason = durable::sourceError(error, path);
        return false;
    }
    return true;
}

void report(EngineProgress* progress, double value) {
    if (progress && value >= 0.0 && value <= 100.0) {
        progress->value(value);
    }
}

void enter(EngineProgress* progress, EnginePhase phase) {
    if (progress) {
        progress->phase(phase);
    }
}

// One file of the mod in one of the known folders.
struct ModFile {
    std::string name;
    std::uint8_t entry = 0;
    bool isModInfo = false;
    bool gameHad = false; // install: the game had this file
    bool inGame = false;  // install: a file of that name is in the game (the game's or not)
    bool saved = false;   // a saved copy exists (or was just made)
    bool failed = false;
    bool restored = false;
    bool movedBack = false; // restored by moving the saved copy itself
    std::string gameName;   // the game file's stored name, when it differs
};

std::vector<ModFile> listModFiles(const FileSystemService& fs, std::string_view mod,
                                  std::size_t entries) {
    std::vector<ModFile> files;
    for (std::size_t i = 0; i < entries; ++i) {
        for (std::string& name :
             fs.listNames(std::string(mod) + "\\" + std::string(GameFolders()[i]) + "*.*",
                          ListMode::FilesOnly)) {
            ModFile f;
            f.isModInfo = name == ModInfoName;
            f.name = std::move(name);
            f.entry = static_cast<std::uint8_t>(i);
            files.push_back(std::move(f));
        }
    }
    return files;
}

std::optional<std::unordered_set<std::string>> parseAddedList(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string line;
    if (!std::getline(in, line) || line != AddedListHeader) {
        return std::nullopt;
    }
    std::unordered_set<std::string> paths;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            paths.insert(folded(line));
        }
    }
    return paths;
}

std::string formatAddedList(const std::vector<std::string>& paths) {
    std::string out(AddedListHeader);
    out += '\n';
    for (const std::string& p : paths) {
        out += p;
        out += '\n';
    }
    return out;
}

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

bool hasForbiddenCharacter(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
    });
}

} // namespace

namespace {

// Reasons name files as the player knows them (C:\...\fdestroy.odf),
// not by their host paths: a system error's text ends with the path.
EngineReport withWindowsPaths(const PathMapper& mapper, EngineReport r) {
    for (std::string& reason : r.failures) {
        const auto at = reason.rfind(": /");
        if (at == std::string::npos) {
            continue;
        }
        if (const auto text = mapper.toWindows(fs::path(reason.substr(at + 2)))) {
            reason = reason.substr(0, at + 2) + *text;
        }
    }
    return r;
}

} // namespace

std::string_view phaseCaption(EnginePhase phase) {
    switch (phase) {
    case EnginePhase::CreatingBackup:
        return "Creating backup";
    case EnginePhase::CopyingFiles:
        return "Copying files";
    case EnginePhase::DeletingFiles:
        return "Deleting files";
    case EnginePhase::RestoringBackup:
        return "Restoring backup";
    case EnginePhase::DeletingBackup:
        return "Deleting backup";
    }
    return {};
}

void EngineReport::merge(const EngineReport& other) {
    copied += other.copied;
    saved += other.saved;
    restored += other.restored;
    deleted += other.deleted;
    failures.insert(failures.end(), other.failures.begin(), other.failures.end());
}

ModEngine::ModEngine(FileSystemService& fs, std::string gameDirectory, std::string pellorDirectory,
                     EngineOptions options)
    : m_fs(fs), m_game(std::move(gameDirectory)), m_pellor(std::move(pellorDirectory)),
      m_options(options) {
    m_options.batchFiles = std::max<std::size_t>(m_options.batchFiles, 1);
}

bool ModEngine::hasBackup(std::string_view mod) const {
    return folded(m_fs.folderTest(modFolder(m_pellor, mod) + "\\Backup")) == "backup";
}

std::size_t ModEngine::countFiles(std::string_view mod) const {
    return listModFiles(m_fs, modFolder(m_pellor, mod), GameFolderCount).size();
}

void ModEngine::removeLeftovers(std::string_view mod) {
    const std::string m = modFolder(m_pellor, mod);
    const auto& mapper = m_fs.mapper();
    const auto modHost = mapper.toHost(m);
    const auto gameHost = mapper.toHost(m_game);
    const host::Folder modDir = modHost ? host::Folder::open(*modHost) : host::Folder();
    if (modDir) {
        (void)durable::removeTree(modDir, std::string(NewBackupName));
        (void)durable::removeTree(modDir, std::string(OldBackupName));
    }
    const host::Folder gameDir = gameHost ? host::Folder::open(*gameHost) : host::Folder();
    const bool backup = modDir && !m_fs.folderTest(m + "\\Backup").empty();
    FolderNames backupNames(mapper, m + "\\Backup", modDir);
    FolderNames gameNames(mapper, m_game, gameDir);
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        if (backup) {
            if (const host::Folder* h = backupNames.open(i)) {
                durable::removeTemps(*h);
            }
        }
        if (const host::Folder* h = gameDir ? gameNames.open(i) : nullptr) {
            durable::removeTemps(*h);
        }
    }
}

EngineReport ModEngine::install(std::string_view mod, std::int64_t denominator,
                                EngineProgress* progress) {
    return withWindowsPaths(m_fs.mapper(), installSteps(mod, denominator, progress));
}

EngineReport ModEngine::uninstall(std::string_view mod, std::int64_t denominator,
                                  EngineProgress* progress) {
    return withWindowsPaths(m_fs.mapper(), uninstallSteps(mod, denominator, progress));
}

EngineReport ModEngine::removeMod(std::string_view mod, EngineProgress* progress) {
    return withWindowsPaths(m_fs.mapper(), removeModSteps(mod, progress));
}

EngineReport ModEngine::installSteps(std::string_view mod, std::int64_t denominator,
                                     EngineProgress* progress) {
    EngineReport r;
    const auto& mapper = m_fs.mapper();
    const std::string m = modFolder(m_pellor, mod);
    const std::string backup = m + "\\Backup";
    const auto modHost = mapper.toHost(m);
    const auto gameHost = mapper.toHost(m_game);
    if (!modHost || !gameHost) {
        r.failures.push_back("Cannot find the folder of " + (modHost ? m_game : m));
        return r;
    }
    int openError = 0;
    const host::Folder modDir = host::Folder::open(*modHost, true, &openError);
    const host::Folder gameDir =
        modDir ? host::Folder::open(*gameHost, true, &openError) : host::Folder();
    if (!gameDir) {
        r.failures.push_back("Cannot open the folder of " + (modDir ? m_game : m) + ": " +
                             durable::errorText(openError, modDir ? *gameHost : *modHost));
        return r;
    }
    if (auto reason = linkedBackup(mapper, backup)) {
        r.failures.push_back("Cannot use Backup, nothing installed: " + *reason);
        return r;
    }
    removeLeftovers(mod);

    std::vector<ModFile> files = listModFiles(m_fs, m, GameFolderCount);
    if (denominator == CountListed) {
        denominator = static_cast<std::int64_t>(files.size());
    }
    FolderNames gameNames(mapper, m_game, gameDir);
    std::vector<std::string> added;
    for (ModFile& f : files) {
        if (f.isModInfo) {
            continue;
        }
        const auto g = gameNames.existing(f.entry, f.name);
        f.gameHad = f.inGame = g.has_value();
        if (g && g->filename() != f.name) {
            f.gameName = g->filename().string();
        }
        if (!f.gameHad) {
            added.push_back(relative(f.entry, f.name));
        }
    }

    // Backup appears in one step, already holding the list of the files this
    // install adds: uninstall must never meet a Backup without it.
    if (m_fs.folderTest(backup).empty()) {
        const std::string staging(NewBackupName);
        Status s = durable::removeTree(modDir, staging);
        if (s) {
            const int error = durable::makeFolder(modDir, staging);
            s = error != 0 ? Status::failure(durable::errorText(error, *modHost / staging))
                           : Status::success();
        }
        int stagingError = 0;
        const host::Folder stagingDir = s ? modDir.sub(staging, &stagingError) : host::Folder();
        if (s) {
            s = stagingDir
                    ? durable::writeFile(stagingDir, std::string(AddedListName),
                                         formatAddedList(added))
                    : Status::failure(durable::sourceError(stagingError, *modHost / staging));
        }
        if (s) {
            s = durable::commit(modDir, staging, modDir, "Backup");
        }
        if (s) {
            s = durable::syncFolder(modDir);
        }
        if (!s) {
            (void)durable::removeTree(modDir, staging);
            r.failures.push_back("Cannot make Backup, nothing installed: " + s.reason());
            return r;
        }
    } else if (const auto backupHost = mapper.toHost(backup)) {
        // A Backup kept by an unfinished uninstall: its saved copies are the
        // game's own files and stay; its list grows by what this install adds.
        const fs::path list = *backupHost / AddedListName;
        if (const auto bytes = durable::readFile(list)) {
            if (auto known = parseAddedList(*bytes)) {
                std::vector<std::string> merged;
                std::istringstream in(*bytes);
                std::string line;
                std::getline(in, line);
                while (std::getline(in, line)) {
                    if (!line.empty()) {
                        merged.push_back(line);
                    }
                }
                for (const std::string& a : added) {
                    if (!known->contains(folded(a))) {
                        merged.push_back(a);
                    }
                }
                // A file the earlier install added and the unfinished
                // uninstall left is the mod's, not the game's: never saved.
                for (ModFile& f : files) {
                    if (f.gameHad && known->contains(folded(relative(f.entry, f.name)))) {
                        f.gameHad = false;
                    }
                }
                if (Status s = durable::writeFile(list, formatAddedList(merged)); !s) {
                    r.failures.push_back("Cannot update the list of added files: " + s.reason());
                    return r;
                }
            }
        }
    }
    const auto backupHost = mapper.toHost(backup);
    if (!backupHost) {
        r.failures.push_back("Cannot find " + backup);
        return r;
    }

    // Parents come before their children, so one pass makes every missing
    // known folder, in the game whether the mod uses it or not.
    enter(progress, EnginePhase::CreatingBackup);
    FolderNames backupNames(mapper, backup, modDir);
    for (std::size_t i = 0; i < RootEntry; ++i) {
        for (FolderNames* names : {&backupNames, &gameNames}) {
            if (const auto folder = names->folder(i); folder && !durable::exists(*folder)) {
                (void)names->make(i);
            }
        }
    }
    const host::Folder* backupDir = backupNames.open(RootEntry, &openError);
    if (!backupDir) {
        r.failures.push_back("Cannot open Backup, nothing installed: " +
                             durable::sourceError(openError, *backupHost));
        return r;
    }

    enter(progress, EnginePhase::CopyingFiles);
    FolderNames modNames(mapper, m, modDir);
    // The game folder a mod file goes to and its name there, as found by the
    // listing pass.
    struct Place {
        const host::Folder* dir = nullptr;
        std::string name;
        int error = 0;
    };
    const auto placeIn = [](FolderNames& names, std::size_t entry, std::string name) {
        Place p;
        p.dir = names.open(entry, &p.error);
        p.name = std::move(name);
        return p;
    };
    const auto gamePlace = [&](const ModFile& f) {
        return placeIn(gameNames, f.entry, f.gameName.empty() ? f.name : f.gameName);
    };
    const auto placeText = [](FolderNames& names, std::size_t entry, const Place& p) {
        const auto dir = names.folder(entry);
        return dir ? *dir / p.name : fs::path(p.name);
    };
    std::int64_t n = 0;
    struct Pending {
        const host::Folder* dir; // of both names
        std::string temp;
        std::string target;
        std::size_t file;
    };
    std::vector<Pending> savedCopies; // copied saved copies, not yet in place
    std::vector<Pending> replacements;
    for (std::size_t begin = 0; begin < files.size(); begin += m_options.batchFiles) {
        const std::size_t end = std::min(files.size(), begin + m_options.batchFiles);

        // Save the game files of this batch. On the game's own file system a
        // saved copy is the game file itself under a second name in Backup
        // (the game's name then goes to the mod's file), made without
        // copying a byte; elsewhere it is a copy under a hidden name, put in
        // place only once its bytes are on disk.
        savedCopies.clear();
        replacements.clear();
        std::size_t savedNow = 0;
        for (std::size_t k = begin; k < end; ++k) {
            ModFile& f = files[k];
            if (f.isModInfo || !f.gameHad) {
                continue;
            }
            const std::string rel = relative(f.entry, f.name);
            const auto earlier = backupNames.find(f.entry, f.name);
            const auto saved = backupNames.file(f.entry, f.name);
            const Place g = gamePlace(f);
            const Place b = placeIn(backupNames, f.entry, saved ? saved->filename().string() : "");
            if (!saved || !g.dir || !b.dir) {
                f.failed = true;
                r.failures.push_back(
                    "Cannot save " + rel + ": " +
                    (!saved   ? std::string("no host path")
                     : !g.dir ? durable::sourceError(g.error, placeText(gameNames, f.entry, g))
                              : durable::sourceError(b.error, *saved)));
                continue;
            }
            if (earlier && earlier->regular) {
                f.saved = true; // the game's own copy from before: never replaced
                continue;
            }
            const int linked =
                earlier ? EEXIST : durable::linkNormal(*g.dir, g.name, *b.dir, b.name);
            if (linked == 0) {
                f.saved = true;
                ++r.saved;
                ++savedNow;
                backupNames.added(f.entry, b.name);
                continue;
            }
            if (linked != EXDEV && linked != EPERM && linked != EMLINK && linked != EINVAL &&
                linked != EEXIST && linked != EOPNOTSUPP) {
                f.failed = true;
                r.failures.push_back("Cannot save " + rel + ": " +
                                     durable::errorText(linked, placeText(gameNames, f.entry, g)));
                continue;
            }
            // The copy gets normal attributes of its own; the game file is not
            // touched until it is replaced.
            durable::Source source;
            std::string reason;
            if (const int error = durable::openSource(*g.dir, g.name, source); error != 0) {
                reason = durable::sourceError(error, placeText(gameNames, f.entry, g));
            } else if (auto temp = durable::copyToTemp(source, *b.dir, &reason)) {
                savedCopies.push_back({b.dir, std::move(*temp), b.name, k});
                continue;
            }
            f.failed = true;
            r.failures.push_back("Cannot save " + rel + ": " + reason);
        }

        // The mod's files of this batch: a new game file goes in at once (it
        // replaces nothing, and the list names it); one that replaces a file
        // waits beside it under a hidden name for the flush below.
        for (std::size_t k = begin; k < end; ++k) {
            ModFile& f = files[k];
            if (denominator > 0) {
                report(progress, 100.0 * static_cast<double>(n) / static_cast<double>(denominator));
            }
            ++n;
            if (f.isModInfo || f.failed) {
                continue;
            }
            const std::string rel = relative(f.entry, f.name);
            durable::Source source;
            std::string reason;
            if (!openModFile(modNames, modDir, f.entry, f.name, source, reason)) {
                r.failures.push_back("Cannot copy " + rel + ": " + reason);
                continue;
            }
            const Place g = gamePlace(f);
            if (!g.dir) {
                r.failures.push_back(
                    "Cannot copy " + rel + ": " +
                    durable::sourceError(g.error, placeText(gameNames, f.entry, g)));
                continue;
            }
            if (!f.inGame) {
                // Replaced by a new file with normal attributes.
                if (Status s = durable::copyNew(source, *g.dir, g.name); s) {
                    ++r.copied;
                    gameNames.added(f.entry, g.name);
                } else {
                    r.failures.push_back("Cannot copy " + rel + ": " + s.reason());
                }
                continue;
            }
            if (auto temp = durable::copyToTemp(source, *g.dir, &reason)) {
                replacements.push_back({g.dir, std::move(*temp), g.name, k});
            } else {
                r.failures.push_back("Cannot copy " + rel + ": " + reason);
            }
        }

        // The saved copies must be on disk, bytes and names, before the game
        // files they save are replaced: one flush for the whole batch, and
        // for copied ones a flush of their bytes before they take their names.
        bool flushed = true;
        const auto flush = [&](const char* what) {
            if (Status s = durable::syncFileSystem(*backupDir); !s) {
                flushed = false;
                r.failures.push_back(std::string("Cannot flush the saved copies") + what + ": " +
                                     s.reason());
            }
        };
        if (!savedCopies.empty()) {
            flush("");
            for (const Pending& p : savedCopies) {
                ModFile& f = files[p.file];
                Status s = flushed ? durable::commit(*p.dir, p.temp, *p.dir, p.target)
                                   : Status::failure("not flushed");
                if (s) {
                    f.saved = true;
                    ++r.saved;
                    ++savedNow;
                    backupNames.added(f.entry, p.target);
                } else {
                    f.failed = true;
                    if (flushed) {
                        r.failures.push_back("Cannot save " + relative(f.entry, f.name) + ": " +
                                             s.reason());
                    } else {
                        (void)durable::removeFile(*p.dir, p.temp);
                    }
                }
            }
        }
        if (flushed && savedNow > 0) {
            flush(" in Backup");
        }

        // Only now may the game files be replaced, each in one step.
        for (const Pending& staged : replacements) {
            ModFile& f = files[staged.file];
            if (f.gameHad && (!flushed || !f.saved)) {
                (void)durable::removeFile(*staged.dir, staged.temp);
                continue;
            }
            // Replaced by a new file with normal attributes, read-only or not.
            if (Status s = durable::commit(*staged.dir, staged.temp, *staged.dir, staged.target);
                s) {
                ++r.copied;
                gameNames.added(f.entry, staged.target);
            } else {
                r.failures.push_back("Cannot copy " + relative(f.entry, f.name) + ": " +
                                     s.reason());
            }
        }
    }
    if (Status s = durable::syncFileSystem(gameDir); !s) {
        r.failures.push_back("Cannot flush the game folder: " + s.reason());
    }

    // Empty backup folders go, children before parents; Backup itself stays.
    for (std::size_t i = RootEntry; i-- > 0;) {
        (void)backupNames.removeIfEmpty(i);
    }
    return r;
}

EngineReport ModEngine::uninstallSteps(std::string_view mod, std::int64_t denominator,
                                       EngineProgress* progress) {
    EngineReport r;
    const auto& mapper = m_fs.mapper();
    const std::string m = modFolder(m_pellor, mod);
    const std::string backup = m + "\\Backup";
    const auto modHost = mapper.toHost(m);
    const auto gameHost = mapper.toHost(m_game);
    if (!modHost || !gameHost) {
        r.failures.push_back("Cannot find the folder of " + (modHost ? m_game : m));
        return r;
    }
    int openError = 0;
    const host::Folder modDir = host::Folder::open(*modHost, true, &openError);
    const host::Folder gameDir =
        modDir ? host::Folder::open(*gameHost, true, &openError) : host::Folder();
    if (!gameDir) {
        r.failures.push_back("Cannot open the folder of " + (modDir ? m_game : m) + ": " +
                             durable::errorText(openError, modDir ? *gameHost : *modHost));
        return r;
    }
    if (auto reason = linkedBackup(mapper, backup)) {
        r.failures.push_back("Cannot use Backup, nothing restored: " + *reason);
        return r;
    }
    removeLeftovers(mod);

    const bool hasBackupFolder = !m_fs.folderTest(backup).empty();
    const auto backupHost = hasBackupFolder ? mapper.toHost(backup) : std::nullopt;
    // Without the list (an old Backup, or none) every file the mod provides
    // goes, as the user was warned; with it only what the install added.
    std::optional<std::unordered_set<std::string>> addedList;
    if (backupHost) {
        if (const auto bytes = durable::readFile(*backupHost / AddedListName)) {
            addedList = parseAddedList(*bytes);
        }
    }

    std::vector<ModFile> files = listModFiles(m_fs, m, GameFolderCount);
    if (denominator == CountListed) {
        denominator = static_cast<std::int64_t>(files.size());
    }
    FolderNames gameNames(mapper, m_game, gameDir);
    FolderNames backupNames(mapper, backup, modDir);
    const host::Folder* backupDir = nullptr;
    if (backupHost) {
        // Saved copies are taken only from Backup's own folders: one that is
        // a link holds nobody's saved copies, and nothing is changed.
        backupDir = backupNames.open(RootEntry, &openError);
        for (std::size_t i = 0; backupDir && i < RootEntry && openError != ELOOP; ++i) {
            (void)backupNames.open(i, &openError);
            if (openError == ELOOP) {
                r.failures.push_back("Cannot use Backup, nothing restored: " +
                                     durable::sourceError(ELOOP, *backupNames.folder(i)));
            }
        }
        if (!backupDir) {
            r.failures.push_back("Cannot use Backup, nothing restored: " +
                                 durable::sourceError(openError, *backupHost));
        } else if (r.ok() && durable::exists(*backupHost / AddedListName) &&
                   !durable::isRegularFile(*backupHost / AddedListName)) {
            // A list that is a link tells nothing about this install.
            r.failures.push_back("Cannot use Backup, nothing restored: " +
                                 durable::sourceError(EINVAL, *backupHost / AddedListName));
        }
        if (!r.ok()) {
            return r;
        }
    }
    std::vector<std::size_t> modFiles; // the mod's files but ModInfo.txt, in listing order
    for (std::size_t k = 0; k < files.size(); ++k) {
        ModFile& f = files[k];
        if (f.isModInfo) {
            continue;
        }
        modFiles.push_back(k);
        if (backupHost) {
            const auto saved = backupNames.find(f.entry, f.name);
            f.saved = saved && saved->regular;
            if (saved && !f.saved) {
                // Not a saved copy (a link, a folder): the game file it
                // stands for stays as it is.
                f.failed = true;
                r.failures.push_back(
                    "Cannot restore " + relative(f.entry, f.name) + ": " +
                    durable::sourceError(EINVAL, *backupNames.folder(f.entry) / saved->name));
            }
        }
    }

    enter(progress, EnginePhase::DeletingFiles);
    bool changedGame = false;
    bool listedFileStays = false; // Backup must keep the list for another uninstall
    for (std::size_t k : modFiles) {
        const ModFile& f = files[k];
        if (f.saved || f.failed) {
            continue; // replaced in one step by its restore below, or kept
        }
        const std::string rel = relative(f.entry, f.name);
        if (addedList && !addedList->contains(folded(rel))) {
            continue; // not put there by the install: the game's own file
        }
        const auto g = gameNames.existing(f.entry, f.name);
        const host::Folder* gameFolder = gameNames.open(f.entry);
        if (!g || !gameFolder) {
            continue;
        }
        if (Status s = durable::removeFile(*gameFolder, g->filename().string()); s) {
            ++r.deleted;
            changedGame = true;
        } else {
            r.failures.push_back("Cannot delete " + rel + ": " + s.reason());
            listedFileStays = addedList.has_value();
        }
    }

    enter(progress, EnginePhase::RestoringBackup);
    std::int64_t m2 = 0;
    std::size_t next = 0;
    // Two mod files whose names differ in letter case alone share one game
    // file and one saved copy: it goes back once.
    std::unordered_set<std::string> restoredPaths;
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        if (denominator > 0) {
            report(progress, 50.0 * static_cast<double>(m2) / static_cast<double>(denominator));
        }
        for (; next < files.size() && files[next].entry == i; ++next) {
            ModFile& f = files[next];
            ++m2;
            if (f.isModInfo || !f.saved) {
                continue;
            }
            const std::string rel = relative(f.entry, f.name);
            if (restoredPaths.contains(folded(rel))) {
                f.restored = f.movedBack = true;
                continue;
            }
            const auto saved = backupNames.file(f.entry, f.name);
            const auto g = gameNames.file(f.entry, f.name);
            const host::Folder* savedDir = backupNames.open(f.entry);
            int error = ENOENT;
            const host::Folder* gameFolder = gameNames.open(f.entry, &error);
            const std::string savedName = saved ? saved->filename().string() : std::string();
            const std::string gameName = g ? g->filename().string() : std::string();
            if (saved && g && savedDir && gameFolder) {
                // On one file system the saved copy itself goes back, in one
                // step: it is either still in Backup or already the game's.
                error = durable::moveOver(*savedDir, savedName, *gameFolder, gameName);
                if (error == 0) {
                    f.restored = f.movedBack = true;
                    restoredPaths.insert(folded(rel));
                    ++r.restored;
                    changedGame = true;
                    continue;
                }
            }
            std::string reason = g ? durable::sourceError(error, *g) : "no host path";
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
                r.failures.push_back("Cannot restore " + rel + ": " + reason);
                continue;
            }
            if (Status s = durable::commit(*gameFolder, *temp, *gameFolder, gameName); s) {
                f.restored = true;
                restoredPaths.insert(folded(rel));
                ++r.restored;
                changedGame = true;
            } else {
                r.failures.push_back("Cannot restore " + rel + ": " + s.reason());
            }
        }
    }
    // The restored files must be on disk before their saved copies go.
    if (changedGame) {
        if (Status s = durable::syncFileSystem(gameDir); !s) {
            r.failures.push_back("Cannot flush the game folder: " + s.reason());
            for (ModFile& f : files) {
                f.restored = false;
            }
        }
    }

    enter(progress, EnginePhase::DeletingBackup);
    const std::size_t c = modFiles.size();
    for (std::size_t k = 1; k <= c; ++k) {
        report(progress, 50.0 + 50.0 * static_cast<double>(k) / static_cast<double>(c));
        const ModFile& f = files[modFiles[k - 1]];
        if (!f.restored || f.movedBack) {
            continue;
        }
        const auto saved = backupNames.file(f.entry, f.name);
        const host::Folder* savedDir = backupNames.open(f.entry);
        if (!saved || !savedDir) {
            continue;
        }
        if (Status s = durable::removeFile(*savedDir, saved->filename().string()); !s) {
            r.failures.push_back("Cannot delete the saved copy of " + relative(f.entry, f.name) +
                                 ": " + s.reason());
        }
    }
    if (!backupHost) {
        return r;
    }
    // A saved copy that is still a second name of its game file (the install
    // stopped before it replaced that file) cannot be moved onto it: the move
    // does nothing. The game has its file, so that name simply goes.
    const auto dropSecondNames = [&](std::size_t entry) {
        for (const ModFile& f : files) {
            if (f.entry != entry || !f.movedBack) {
                continue;
            }
            const auto saved = backupNames.file(f.entry, f.name);
            const auto g = gameNames.file(f.entry, f.name);
            const host::Folder* savedDir = backupNames.open(f.entry);
            const host::Folder* gameFolder = gameNames.open(f.entry);
            if (saved && g && savedDir && gameFolder &&
                durable::sameFile(*savedDir, saved->filename().string(), *gameFolder,
                                  g->filename().string())) {
                (void)durable::removeFile(*savedDir, saved->filename().string());
            }
        }
    };
    for (std::size_t i = RootEntry; i-- > 0;) {
        if (const int error = backupNames.removeIfEmpty(i); error != 0 && error != ENOENT) {
            dropSecondNames(i);
            (void)backupNames.removeIfEmpty(i);
        }
    }
    // Backup stops being Backup in one step, and only when nothing but the
    // list is left in it.
    std::vector<std::string> left = durable::entries(*backupDir);
    std::erase(left, std::string(AddedListName));
    if (!left.empty()) {
        dropSecondNames(RootEntry);
        left = durable::entries(*backupDir);
        std::erase(left, std::string(AddedListName));
    }
    if (listedFileStays) {
        r.failures.push_back("Backup kept: a file the install added is still in the game");
        return r;
    }
    if (!left.empty()) {
        r.failures.push_back("Backup kept: it still holds " + left.front() +
                             (left.size() > 1 ? " and more" : ""));
        return r;
    }
    const std::string old(OldBackupName);
    (void)durable::removeTree(modDir, old);
    Status s = durable::commit(modDir, backupHost->filename().string(), modDir, old);
    if (s) {
        s = durable::syncFolder(modDir);
    }
    if (s) {
        s = durable::removeTree(modDir, old);
    }
    if (!s) {
        r.failures.push_back("Cannot remove Backup: " + s.reason());
    }
    return r;
}

EngineReport ModEngine::removeModSteps(std::string_view mod, EngineProgress* progress) {
    EngineReport r;
    const std::string m = modFolder(m_pellor, mod);
    const auto modHost = m_fs.mapper().toHost(m);
    if (!modHost || m_fs.folderTest(m).empty()) {
        r.failures.push_back("No such mod folder: " + m);
        return r;
    }
    if (hasBackup(mod)) {
        // The game gets its own files back before their saved copies go.
        r.merge(uninstallSteps(mod, CountListed, progress));
        if (!m_fs.folderTest(m + "\\Backup").empty()) {
            r.failures.push_back("Mod folder kept: the mod could not be uninstalled completely");
            return r;
        }
    }

    // Everything goes through handles opened here, the mod folder's own
    // without following a link: a mod folder that is a link, or becomes one
    // meanwhile, loses only the link, never what it points to.
    int error = 0;
    const host::Folder modsDir = host::Folder::open(modHost->parent_path(), true, &error);
    const std::string modName = modHost->filename().string();
    const auto info = host::fileInfo(*modHost, false);
    const bool modIsLink = info && info->isLink;
    const host::Folder modDir =
        modsDir && !modIsLink ? modsDir.sub(modName, &error) : host::Folder();
    if (!modsDir || (!modIsLink && !modDir)) {
        r.failures.push_back("Cannot delete the mod folder: " +
                             durable::sourceError(error, *modHost));
        return r;
    }
    FolderNames modNames(m_fs.mapper(), m, modDir);
    std::vector<std::pair<const host::Folder*, std::string>> doomed;
    if (!modIsLink) {
        for (std::size_t i = 0; i < RootEntry; ++i) {
            // A folder reached through a link lies elsewhere: only the link goes.
            const host::Folder* folder = modNames.open(i);
            if (!folder) {
                continue;
            }
            for (std::string& name : m_fs.listNames(fileText(m, i, "*.*"), ListMode::FilesOnly)) {
                doomed.emplace_back(folder, std::move(name));
            }
        }
    }
    const std::size_t c = doomed.size();
    for (std::size_t k = 0; k < c; ++k) {
        report(progress, 100.0 * static_cast<double>(k) / static_cast<double>(c));
        // A read-only file stays for the forced deletion below.
        if (durable::removeFile(*doomed[k].first, doomed[k].second)) {
            ++r.deleted;
        }
    }
    if (!modIsLink) {
        for (std::size_t i = RootEntry; i-- > 0;) {
            (void)modNames.removeIfEmpty(i);
        }
    }
    if (Status s = durable::removeTree(modsDir, modName); !s) {
        r.failures.push_back("Cannot delete the mod folder: " + s.reason());
    }
    return r;
}

NewFolderResult ModEngine::makeModFolder(std::string_view name) {
    // Outside input that makes a path: it must name one folder inside mods.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("\\/") != std::string_view::npos) {
        return NewFolderResult::InvalidName;
    }
    const std::string path = modsFolder(m_pellor) + "\\" + std::string(name);
    if (!m_fs.folderTest(path).empty()) {
        return NewFolderResult::AlreadyExists;
    }
    if (hasForbiddenCharacter(name)) {
        return NewFolderResult::InvalidName;
    }
    (void)m_fs.makeFolder(path);
    return m_fs.folderTest(path).empty() ? NewFolderResult::InvalidName : NewFolderResult::Made;
}

} // namespace pellor
