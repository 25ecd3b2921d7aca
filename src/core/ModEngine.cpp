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
// The list of added files: a mod of a million files at the longest Windows
// path fits.
constexpr std::uint64_t AddedListMaxBytes = std::uint64_t{256} << 20;

// The list of added files in a Backup: nothing and no failure when there is
// none (an old Backup); a list that is there but cannot be read is a failure,
// since acting without it could delete the game's own files.
std::optional<std::string> readAddedList(const fs::path& list, std::string& failure) {
    int err = 0;
    auto bytes = durable::readFile(list, AddedListMaxBytes, &err);
    if (!bytes && err != ENOENT) {
        failure = "Cannot read the list of added files: " + host::readErrorText(err) + ": " +
                  list.string();
    }
    return bytes;
}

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
class FolderNames {
public:
    FolderNames(const PathMapper& mapper, std::string base)
        : m_mapper(mapper), m_base(std::move(base)) {}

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
        std::optional<fs::path> dir;
        std::unordered_map<std::string, Name> names; // by folded name
    };

    static void note(Folder& f, const std::string& name, unsigned char type) {
        const auto [it, inserted] = f.names.try_emplace(folded(name), Name{name, type, false});
        if (!inserted && it->second.stored != name) {
            it->second.twins = true;
        }
    }

    static bool regular(const fs::path& path, unsigned char type) {
        return type == DT_REG || (type != DT_DIR && durable::isRegularFile(path));
    }

    Folder& index(std::size_t entry, const fs::path& dir) {
        Folder& f = m_folders[entry];
        if (!f.indexed) {
            durable::forEachEntry(
                dir, [&f](const std::string& name, unsigned char type) { note(f, name, type); });
            f.indexed = true;
        }
        return f;
    }

    const PathMapper& m_mapper;
    std::string m_base;
    std::array<Folder, GameFolderCount> m_folders;
};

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
    if (const auto modHost = mapper.toHost(m)) {
        (void)durable::removeTree(*modHost / NewBackupName);
        (void)durable::removeTree(*modHost / OldBackupName);
    }
    const bool backup = !m_fs.folderTest(m + "\\Backup").empty();
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        if (backup) {
            if (const auto h = mapper.toHost(folderText(m + "\\Backup", i))) {
                durable::removeTemps(*h);
            }
        }
        if (const auto h = mapper.toHost(folderText(m_game, i))) {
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
    removeLeftovers(mod);

    std::vector<ModFile> files = listModFiles(m_fs, m, GameFolderCount);
    if (denominator == CountListed) {
        denominator = static_cast<std::int64_t>(files.size());
    }
    FolderNames gameNames(mapper, m_game);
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
        const fs::path staging = *modHost / NewBackupName;
        Status s = durable::removeTree(staging);
        if (s) {
            std::error_code ec;
            fs::create_directory(staging, ec);
            s = ec ? Status::failure(ec.message() + ": " + staging.string()) : Status::success();
        }
        if (s) {
            s = durable::writeFile(staging / AddedListName, formatAddedList(added));
        }
        if (s) {
            s = durable::commit(staging, *modHost / "Backup");
        }
        if (s) {
            s = durable::syncFolder(*modHost);
        }
        if (!s) {
            (void)durable::removeTree(staging);
            r.failures.push_back("Cannot make Backup, nothing installed: " + s.reason());
            return r;
        }
    } else if (const auto backupHost = mapper.toHost(backup)) {
        // A Backup kept by an unfinished uninstall: its saved copies are the
        // game's own files and stay; its list grows by what this install adds.
        const fs::path list = *backupHost / AddedListName;
        std::string unreadable;
        const auto bytes = readAddedList(list, unreadable);
        if (!unreadable.empty()) {
            r.failures.push_back(unreadable);
            return r;
        }
        if (bytes) {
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
    FolderNames backupNames(mapper, backup);
    for (std::size_t i = 0; i < RootEntry; ++i) {
        for (FolderNames* names : {&backupNames, &gameNames}) {
            if (const auto folder = names->folder(i); folder && !durable::exists(*folder)) {
                (void)host::makeFolder(*folder);
            }
        }
    }

    enter(progress, EnginePhase::CopyingFiles);
    std::vector<fs::path> modFolders(GameFolderCount);
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        modFolders[i] = mapper.toHost(folderText(m, i)).value_or(fs::path());
    }
    // The game file a mod file goes to, as found by the listing pass.
    const auto gameHostFile = [&gameNames](const ModFile& f) -> std::optional<fs::path> {
        const auto dir = gameNames.folder(f.entry);
        return dir ? std::optional<fs::path>(*dir / (f.gameName.empty() ? f.name : f.gameName))
                   : std::nullopt;
    };
    std::int64_t n = 0;
    struct Pending {
        fs::path temp;
        fs::path target;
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
            const auto g = gameHostFile(f);
            if (!saved || !g) {
                f.failed = true;
                r.failures.push_back("Cannot save " + rel + ": no host path");
                continue;
            }
            if (earlier && earlier->regular) {
                f.saved = true; // the game's own copy from before: never replaced
                continue;
            }
            const int linked = earlier ? EEXIST : durable::linkNormal(*g, *saved);
            if (linked == 0) {
                f.saved = true;
                ++r.saved;
                ++savedNow;
                backupNames.added(f.entry, saved->filename().string());
                continue;
            }
            if (linked != EXDEV && linked != EPERM && linked != EMLINK && linked != EINVAL &&
                linked != EEXIST && linked != EOPNOTSUPP) {
                f.failed = true;
                r.failures.push_back("Cannot save " + rel + ": " + durable::errorText(linked, *g));
                continue;
            }
            // The copy gets normal attributes of its own; the game file is not
            // touched until it is replaced.
            std::string reason;
            if (auto temp = durable::copyToTemp(*g, saved->parent_path(), &reason)) {
                savedCopies.push_back({std::move(*temp), *saved, k});
            } else {
                f.failed = true;
                r.failures.push_back("Cannot save " + rel + ": " + reason);
            }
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
            const auto g = gameHostFile(f);
            const fs::path source = modFolders[f.entry] / f.name;
            if (g && !f.inGame) {
                // Replaced by a new file with normal attributes.
                if (Status s = durable::copyNew(source, *g); s) {
                    ++r.copied;
                    gameNames.added(f.entry, g->filename().string());
                } else {
                    r.failures.push_back("Cannot copy " + relative(f.entry, f.name) + ": " +
                                         s.reason());
                }
                continue;
            }
            std::string reason = "no host path";
            std::optional<fs::path> temp;
            if (g) {
                temp = durable::copyToTemp(source, g->parent_path(), &reason);
            }
            if (temp) {
                replacements.push_back({std::move(*temp), *g, k});
            } else {
                r.failures.push_back("Cannot copy " + relative(f.entry, f.name) + ": " + reason);
            }
        }

        // The saved copies must be on disk, bytes and names, before the game
        // files they save are replaced: one flush for the whole batch, and
        // for copied ones a flush of their bytes before they take their names.
        bool flushed = true;
        const auto flush = [&](const char* what) {
            if (Status s = durable::syncFileSystem(*backupHost); !s) {
                flushed = false;
                r.failures.push_back(std::string("Cannot flush the saved copies") + what + ": " +
                                     s.reason());
            }
        };
        if (!savedCopies.empty()) {
            flush("");
            for (const Pending& p : savedCopies) {
                ModFile& f = files[p.file];
                Status s =
                    flushed ? durable::commit(p.temp, p.target) : Status::failure("not flushed");
                if (s) {
                    f.saved = true;
                    ++r.saved;
                    ++savedNow;
                    backupNames.added(f.entry, p.target.filename().string());
                } else {
                    f.failed = true;
                    if (flushed) {
                        r.failures.push_back("Cannot save " + relative(f.entry, f.name) + ": " +
                                             s.reason());
                    } else {
                        std::error_code ec;
                        fs::remove(p.temp, ec);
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
                std::error_code ec;
                fs::remove(staged.temp, ec);
                continue;
            }
            // Replaced by a new file with normal attributes, read-only or not.
            if (Status s = durable::commit(staged.temp, staged.target); s) {
                ++r.copied;
                gameNames.added(f.entry, staged.target.filename().string());
            } else {
                r.failures.push_back("Cannot copy " + relative(f.entry, f.name) + ": " +
                                     s.reason());
            }
        }
    }
    if (Status s = durable::syncFileSystem(*gameHost); !s) {
        r.failures.push_back("Cannot flush the game folder: " + s.reason());
    }

    // Empty backup folders go, children before parents; Backup itself stays.
    for (std::size_t i = RootEntry; i-- > 0;) {
        (void)m_fs.removeFolder(folderText(backup, i));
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
    removeLeftovers(mod);

    const bool hasBackupFolder = !m_fs.folderTest(backup).empty();
    const auto backupHost = hasBackupFolder ? mapper.toHost(backup) : std::nullopt;
    // Without the list (an old Backup, or none) every file the mod provides
    // goes, as the user was warned; with it only what the install added.
    std::optional<std::unordered_set<std::string>> addedList;
    if (backupHost) {
        std::string unreadable;
        if (const auto bytes = readAddedList(*backupHost / AddedListName, unreadable)) {
            addedList = parseAddedList(*bytes);
        } else if (!unreadable.empty()) {
            r.failures.push_back(unreadable);
            return r;
        }
    }

    std::vector<ModFile> files = listModFiles(m_fs, m, GameFolderCount);
    if (denominator == CountListed) {
        denominator = static_cast<std::int64_t>(files.size());
    }
    FolderNames gameNames(mapper, m_game);
    FolderNames backupNames(mapper, backup);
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
        }
    }

    enter(progress, EnginePhase::DeletingFiles);
    bool changedGame = false;
    bool listedFileStays = false; // Backup must keep the list for another uninstall
    for (std::size_t k : modFiles) {
        const ModFile& f = files[k];
        if (f.saved) {
            continue; // replaced in one step by its restore below
        }
        const std::string rel = relative(f.entry, f.name);
        if (addedList && !addedList->contains(folded(rel))) {
            continue; // not put there by the install: the game's own file
        }
        const auto g = gameNames.existing(f.entry, f.name);
        if (!g) {
            continue;
        }
        if (Status s = durable::removeFile(*g); s) {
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
            int error = ENOENT;
            if (saved && g) {
                // On one file system the saved copy itself goes back, in one
                // step: it is either still in Backup or already the game's.
                error = durable::moveOver(*saved, *g);
                if (error == 0) {
                    f.restored = f.movedBack = true;
                    restoredPaths.insert(folded(rel));
                    ++r.restored;
                    changedGame = true;
                    continue;
                }
            }
            std::string reason = g ? durable::errorText(error, *g) : "no host path";
            std::optional<fs::path> temp;
            if (error == EXDEV) {
                temp = durable::copyToTemp(*saved, g->parent_path(), &reason);
            }
            if (!temp) {
                r.failures.push_back("Cannot restore " + rel + ": " + reason);
                continue;
            }
            if (Status s = durable::commit(*temp, *g); s) {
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
        if (Status s = durable::syncFileSystem(*gameHost); !s) {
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
        std::error_code ec;
        if (saved && !fs::remove(*saved, ec)) {
            r.failures.push_back("Cannot delete the saved copy of " + relative(f.entry, f.name) +
                                 ": " + ec.message());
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
            if (saved && g && durable::sameFile(*saved, *g)) {
                std::error_code ec;
                fs::remove(*saved, ec);
            }
        }
    };
    for (std::size_t i = RootEntry; i-- > 0;) {
        if (!m_fs.removeFolder(folderText(backup, i)) && backupNames.folder(i) &&
            durable::exists(*backupNames.folder(i))) {
            dropSecondNames(i);
            (void)m_fs.removeFolder(folderText(backup, i));
        }
    }
    // Backup stops being Backup in one step, and only when nothing but the
    // list is left in it.
    std::vector<std::string> left = durable::entries(*backupHost);
    std::erase(left, std::string(AddedListName));
    if (!left.empty()) {
        dropSecondNames(RootEntry);
        left = durable::entries(*backupHost);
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
    const fs::path old = *modHost / OldBackupName;
    (void)durable::removeTree(old);
    Status s = durable::commit(*backupHost, old);
    if (s) {
        s = durable::syncFolder(*modHost);
    }
    if (s) {
        s = durable::removeTree(old);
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

    std::error_code ec;
    const bool modIsLink = fs::is_symlink(*modHost, ec);
    std::vector<fs::path> doomed;
    if (!modIsLink) {
        for (std::size_t i = 0; i < RootEntry; ++i) {
            const auto folder = m_fs.mapper().toHost(folderText(m, i));
            // A folder reached through a link lies elsewhere: only the link goes.
            if (!folder || durable::passesLink(*modHost, *folder)) {
                continue;
            }
            for (const std::string& name :
                 m_fs.listNames(fileText(m, i, "*.*"), ListMode::FilesOnly)) {
                doomed.push_back(*folder / name);
            }
        }
    }
    const std::size_t c = doomed.size();
    for (std::size_t k = 0; k < c; ++k) {
        report(progress, 100.0 * static_cast<double>(k) / static_cast<double>(c));
        // A read-only file stays for the forced deletion below.
        if (durable::removeFile(doomed[k])) {
            ++r.deleted;
        }
    }
    if (!modIsLink) {
        for (std::size_t i = RootEntry; i-- > 0;) {
            (void)m_fs.removeFolder(folderText(m, i));
        }
    }
    if (durable::exists(*modHost)) {
        if (Status s = durable::removeTree(*modHost); !s) {
            r.failures.push_back("Cannot delete the mod folder: " + s.reason());
        }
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
