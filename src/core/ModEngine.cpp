#include "core/ModEngine.h"

#include "core/DurableFiles.h"
#include "core/FileSystemService.h"
#include "core/GameFolders.h"
#include "core/KnownFolders.h"
#include "core/ModLibrary.h"
#include "platform/CaseFold.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace pellor {
namespace {

constexpr std::string_view ModInfoName = "ModInfo.txt";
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

// Windows compares these paths without regard to letter case, with the fold
// the rest of Pellor uses.
std::string folded(std::string_view text) {
    return foldedKey(text);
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
std::vector<ModFile> listModFiles(const FileSystemService& fs, std::string_view mod,
                                  std::size_t entries, std::vector<fs::path>* sources = nullptr,
                                  std::vector<std::string>* skipped = nullptr) {
    std::vector<ModFile> files;
    const KnownFolderSpellings spellings = knownFolderSpellings(fs, mod);
    std::uint32_t source = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        for (const std::string& folder : spellings[i]) {
            for (DirEntry& entry : fs.list(folder + "\\*.*", ListMode::FilesOnly, skipped)) {
                ModFile f;
                f.isModInfo = entry.name == ModInfoName;
                f.name = std::move(entry.name);
                f.hostName = std::move(entry.hostName);
                f.entry = static_cast<std::uint8_t>(i);
                f.source = source;
                files.push_back(std::move(f));
            }
            if (sources) {
                sources->push_back(fs.mapper().toHost(folder).value_or(fs::path()));
            }
            ++source;
        }
    }
    return files;
}

// The install record: the files an install added to the game. Each is kept
// as its folder's table entry and its name, NUL-terminated, so that every
// name the host allows (line breaks, backslashes) comes back exactly.
// Earlier versions wrote one relative path a line; those are still read.
constexpr std::string_view RecordHeader = "Pellor added files 2";
constexpr std::string_view LineRecordHeader = "Pellor added files 1";

struct AddedFile {
    std::size_t entry = RootEntry;
    std::string name;
};

// Lookups of a file by folder and name, without regard to letter case.
std::string addedKey(std::size_t entry, std::string_view name) {
    return std::to_string(entry) + '\0' + folded(name);
}

std::optional<std::size_t> entryOf(std::string_view folder) {
    const auto& table = GameFolders();
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        if (table[i] == folder) {
            return i;
        }
    }
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        if (folded(table[i]) == folded(folder)) {
            return i;
        }
    }
    return std::nullopt;
}

// A line of the old record: the longest known folder it starts with is its folder.
AddedFile splitRelative(std::string_view line) {
    AddedFile f;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < RootEntry; ++i) {
        const std::string_view e = GameFolders()[i];
        if (e.size() > longest && line.size() > e.size() &&
            folded(line.substr(0, e.size())) == folded(e)) {
            f.entry = i;
            longest = e.size();
        }
    }
    f.name = std::string(line.substr(longest));
    return f;
}

std::optional<std::vector<AddedFile>> parseRecord(std::string_view bytes) {
    const auto end = bytes.find('\n');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view header = bytes.substr(0, end);
    std::string_view body = bytes.substr(end + 1);
    std::vector<AddedFile> files;
    if (header == RecordHeader) {
        while (!body.empty()) {
            const auto a = body.find('\0');
            const auto b = a == std::string_view::npos ? a : body.find('\0', a + 1);
            if (b == std::string_view::npos) {
                return std::nullopt; // cut off: not a record this program wrote
            }
            const auto entry = entryOf(body.substr(0, a));
            if (!entry || b == a + 1) {
                return std::nullopt;
            }
            files.push_back({*entry, std::string(body.substr(a + 1, b - a - 1))});
            body.remove_prefix(b + 1);
        }
        return files;
    }
    if (header == LineRecordHeader) {
        while (!body.empty()) {
            const auto nl = body.find('\n');
            const std::string_view line = body.substr(0, nl);
            if (!line.empty()) {
                files.push_back(splitRelative(windowsName(
                    line))); // an older install wrote names that are no UTF-8 as their bytes
            }
            body.remove_prefix(nl == std::string_view::npos ? body.size() : nl + 1);
        }
        return files;
    }
    return std::nullopt;
}

std::string formatRecord(const std::vector<AddedFile>& files) {
    std::string out(RecordHeader);
    out += '\n';
    for (const AddedFile& f : files) {
        out += GameFolders()[f.entry];
        out += '\0';
        out += f.name;
        out += '\0';
    }
    return out;
}

std::optional<std::vector<AddedFile>> readRecord(const fs::path& backupHost) {
    if (const auto bytes = durable::readFile(backupHost / ModEngine::AddedListName)) {
        return parseRecord(*bytes);
    }
    return std::nullopt;
}

constexpr std::size_t Chunk = 64 * 1024;

// Equal bytes in two regular files. Opened without blocking, so that a
// FIFO among the mod's files cannot stall the test.
bool sameBytes(const fs::path& a, const fs::path& b) {
    const auto open = [](const fs::path& p) {
        return ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    };
    const int fa = open(a);
    const int fb = fa < 0 ? -1 : open(b);
    bool same = fa >= 0 && fb >= 0;
    struct stat sa {};
    struct stat sb {};
    same = same && ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && S_ISREG(sa.st_mode) &&
           S_ISREG(sb.st_mode) && sa.st_size == sb.st_size;
    std::vector<char> ba(same ? Chunk : 0);
    std::vector<char> bb(same ? Chunk : 0);
    // Short reads are possible on either side: compare what both have read.
    std::size_t haveA = 0;
    std::size_t haveB = 0;
    while (same) {
        const auto fill = [](int fd, std::vector<char>& buf, std::size_t& have) {
            while (have < Chunk) {
                const ssize_t n = ::read(fd, buf.data() + have, Chunk - have);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    return n == 0;
                }
                have += static_cast<std::size_t>(n);
            }
            return true;
        };
        if (!fill(fa, ba, haveA) || !fill(fb, bb, haveB)) {
            same = false;
            break;
        }
        if (haveA != haveB || std::memcmp(ba.data(), bb.data(), haveA) != 0) {
            same = false;
            break;
        }
        if (haveA < Chunk) {
            break; // both at their end
        }
        haveA = haveB = 0;
    }
    if (fa >= 0) {
        ::close(fa);
    }
    if (fb >= 0) {
        ::close(fb);
    }
    return same;
}

// A Backup without a record is an earlier install's only when the game holds
// the mod's files: every one it provides is in the game, byte for byte.
bool gameHoldsModFiles(const FileSystemService& fs, std::string_view game, const std::string& m) {
    const auto& mapper = fs.mapper();
    FolderNames gameNames(mapper, std::string(game));
    std::array<std::optional<fs::path>, GameFolderCount> modFolders;
    std::size_t compared = 0;
    for (const ModFile& f : listModFiles(fs, m, GameFolderCount)) {
        if (f.isModInfo) {
            continue;
        }
        auto& folder = modFolders[f.entry];
        if (!folder) {
            folder = mapper.toHost(folderText(m, f.entry));
        }
        const auto g = gameNames.find(f.entry, f.name);
        if (!folder || !g || !g->regular ||
            !sameBytes(*folder / f.name, *gameNames.folder(f.entry) / g->name)) {
            return false;
        }
        ++compared;
    }
    return compared > 0;
}

// An earlier install's Backup gets the record it lacks before anything
// changes: the mod's files without a saved copy are the ones it added. From
// then on it is Pellor's and survives an interrupted run like one.
Status adoptEarlierBackup(const FileSystemService& fs, const std::string& m,
                          const fs::path& backupHost) {
    FolderNames backupNames(fs.mapper(), m + "\\Backup");
    std::vector<AddedFile> added;
    for (const ModFile& f : listModFiles(fs, m, GameFolderCount)) {
        if (f.isModInfo) {
            continue;
        }
        const auto saved = backupNames.find(f.entry, f.name);
        if (!saved || !saved->regular) {
            added.push_back({f.entry, f.name});
        }
    }
    return durable::writeFile(backupHost / ModEngine::AddedListName, formatRecord(added));
}

bool nameTooLong(const fs::path& path) {
    if (path.native().size() >= PATH_MAX) {
        return true;
    }
    return std::any_of(path.begin(), path.end(),
                       [](const fs::path& part) { return part.native().size() > NAME_MAX; });
}

// The side of a rename or link from `from` to `to` that made it fail, so
// that a reason names the file whose step failed: the source when it is
// gone or its own name is the one too long, or, for a rename, when its
// folder may not be changed; the target (its folder full, missing, too
// deep or not writable) otherwise.
const fs::path& failedSide(int error, const fs::path& from, const fs::path& to, bool renames) {
    if (error == ENAMETOOLONG) {
        return nameTooLong(from) && !nameTooLong(to) ? from : to;
    }
    if (!durable::exists(from)) {
        return from;
    }
    if (renames && (error == EACCES || error == EPERM || error == EROFS) &&
        ::access(from.parent_path().c_str(), W_OK) != 0) {
        return from;
    }
    return to;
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
    if (!other.setAside.empty()) {
        setAside = other.setAside;
    }
    failures.insert(failures.end(), other.failures.begin(), other.failures.end());
}

ModEngine::ModEngine(FileSystemService& fs, std::string gameDirectory, std::string pellorDirectory,
                     EngineOptions options)
    : m_fs(fs), m_game(std::move(gameDirectory)), m_pellor(std::move(pellorDirectory)),
      m_options(options) {
    m_options.batchFiles = std::max<std::size_t>(m_options.batchFiles, 1);
}

BackupKind backupKind(const FileSystemService& fs, std::string_view gameDirectory,
                      std::string_view pellorDirectory, std::string_view mod) {
    const std::string m = modFolder(pellorDirectory, mod);
    const std::string stored = fs.folderTest(m + "\\Backup");
    if (folded(stored) != "backup") {
        return BackupKind::None;
    }
    const auto modHost = fs.mapper().toHost(m);
    std::error_code ec;
    // A file or a link of that name is nothing an install makes.
    if (!modHost || !fs::is_directory(fs::symlink_status(*modHost / stored, ec))) {
        return BackupKind::Foreign;
    }
    if (readRecord(*modHost / stored)) {
        return BackupKind::Pellor;
    }
    return gameHoldsModFiles(fs, gameDirectory, m) ? BackupKind::Earlier : BackupKind::Foreign;
}

BackupKind ModEngine::backupKind(std::string_view mod) const {
    return pellor::backupKind(m_fs, m_game, m_pellor, mod);
}

bool ModEngine::hasBackup(std::string_view mod) const {
    const BackupKind kind = backupKind(mod);
    return kind == BackupKind::Pellor || kind == BackupKind::Earlier;
}

std::string ModEngine::setAsideName(std::string_view mod) const {
    const std::string m = modFolder(m_pellor, mod);
    std::string name(SetAsideName);
    for (int n = 2; !m_fs.folderTest(m + "\\" + name).empty(); ++n) {
        name = std::string(SetAsideName) + " " + std::to_string(n);
    }
    return name;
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
    // Only Pellor's own Backup can hold its temporary files; a foreign one
    // is left as it is.
    const auto backupHost = mapper.toHost(m + "\\Backup");
    const bool backup = !m_fs.folderTest(m + "\\Backup").empty() && backupHost &&
                        durable::isRegularFile(*backupHost / AddedListName);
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

namespace {

// A name that is not one folder name would lead out of the mods folder.
std::optional<EngineReport> notAModName(std::string_view mod) {
    if (nameProblem(mod).empty()) {
        return std::nullopt;
    }
    EngineReport r;
    r.failures.push_back("No such mod folder: " + std::string(mod));
    return r;
}

} // namespace

EngineReport ModEngine::install(std::string_view mod, std::int64_t denominator,
                                EngineProgress* progress) {
    if (auto refused = notAModName(mod)) {
        return *refused;
    }
    return withWindowsPaths(m_fs.mapper(), installSteps(mod, denominator, progress));
}

EngineReport ModEngine::uninstall(std::string_view mod, std::int64_t denominator,
                                  EngineProgress* progress) {
    if (auto refused = notAModName(mod)) {
        return *refused;
    }
    return withWindowsPaths(m_fs.mapper(), uninstallSteps(mod, denominator, progress));
}

EngineReport ModEngine::removeMod(std::string_view mod, EngineProgress* progress) {
    if (auto refused = notAModName(mod)) {
        return *refused;
    }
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

    switch (backupKind(mod)) {
    case BackupKind::Foreign: {
        // Whatever it holds is not the game's: it is kept, under a name that
        // says so, and never used. A file of that name goes into a folder of
        // it, or it would be a root file of the mod and go into the game.
        const std::string stored = m_fs.folderTest(backup);
        const std::string aside = setAsideName(mod);
        const fs::path from = *modHost / stored;
        fs::path to = *modHost / aside;
        std::error_code ec;
        const bool folder = fs::is_directory(fs::symlink_status(from, ec));
        if (!folder) {
            if (::mkdir(to.c_str(), 0777) != 0) {
                r.failures.push_back("Cannot move aside the Backup Pellor did not make, nothing "
                                     "installed: " +
                                     durable::errorText(errno, to));
                return r;
            }
            to /= stored;
        }
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            const int error = errno;
            if (!folder) {
                ::rmdir(to.parent_path().c_str());
            }
            r.failures.push_back("Cannot move aside the Backup Pellor did not make, nothing "
                                 "installed: " +
                                 durable::errorText(error, from));
            return r;
        }
        (void)durable::syncFolder(*modHost);
        r.setAside = aside;
        break;
    }
    case BackupKind::Earlier:
        if (const auto backupHost = mapper.toHost(backup)) {
            if (Status s = adoptEarlierBackup(m_fs, m, *backupHost); !s) {
                r.failures.push_back("Cannot write the install record, nothing installed: " +
                                     s.reason());
                return r;
            }
        }
        break;
    case BackupKind::None:
    case BackupKind::Pellor:
        break;
    }

    std::vector<fs::path> sources;
    std::vector<ModFile> files = listModFiles(m_fs, m, GameFolderCount, &sources, &r.failures);
    if (denominator == CountListed) {
        denominator = static_cast<std::int64_t>(files.size());
    }
    FolderNames gameNames(mapper, m_game);
    std::vector<AddedFile> added;
    std::unordered_set<std::string> adding;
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
            std::string rel = relative(f.entry, f.name);
            // The same name in two spellings of one folder: the later file
            // replaces the one the earlier adds.
            f.inGame = adding.contains(rel);
            if (!f.inGame) {
                adding.insert(std::move(rel));
                added.push_back({f.entry, f.name});
            }
        }
    }

    // Backup appears in one step, already holding the record of the files
    // this install adds: uninstall must never meet a Backup without it.
    if (m_fs.folderTest(backup).empty()) {
        const fs::path staging = *modHost / NewBackupName;
        Status s = durable::removeTree(staging);
        if (s) {
            std::error_code ec;
            fs::create_directory(staging, ec);
            s = ec ? Status::failure(durable::errorText(ec.value(), staging)) : Status::success();
        }
        if (s) {
            s = durable::writeFile(staging / AddedListName, formatRecord(added));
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
        // game's own files and stay; its record grows by what this install adds.
        auto record = readRecord(*backupHost);
        if (!record) {
            r.failures.push_back("Cannot read the install record, nothing installed: " +
                                 (*backupHost / AddedListName).string());
            return r;
        }
        std::unordered_set<std::string> known;
        for (const AddedFile& f : *record) {
            known.insert(addedKey(f.entry, f.name));
        }
        for (AddedFile& a : added) {
            if (known.insert(addedKey(a.entry, a.name)).second) {
                record->push_back(std::move(a));
            }
        }
        // A file the earlier install added and the unfinished uninstall
        // left is the mod's, not the game's: never saved.
        for (ModFile& f : files) {
            if (f.gameHad && known.contains(addedKey(f.entry, f.name))) {
                f.gameHad = false;
            }
        }
        if (Status s = durable::writeFile(*backupHost / AddedListName, formatRecord(*record)); !s) {
            r.failures.push_back("Cannot update the install record: " + s.reason());
            return r;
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
                r.failures.push_back(
                    "Cannot save " + rel + ": no host path for " +
                    (g ? fileText(backup, f.entry, f.name) : fileText(m_game, f.entry, f.name)));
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
                r.failures.push_back(
                    "Cannot save " + rel + ": " +
                    durable::errorText(linked, failedSide(linked, *g, *saved, false)));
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
            const fs::path source = sources[f.source] / f.hostName;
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
            std::string reason = "no host path for " + fileText(m_game, f.entry, f.name);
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

    const BackupKind kind = backupKind(mod);
    std::optional<fs::path> backupHost;
    if (kind == BackupKind::Pellor || kind == BackupKind::Earlier) {
        backupHost = mapper.toHost(backup);
    }
    if (backupHost && kind == BackupKind::Earlier) {
        if (Status s = adoptEarlierBackup(m_fs, m, *backupHost); !s) {
            r.failures.push_back("Cannot write the install record, nothing uninstalled: " +
                                 s.reason());
            return r;
        }
    }

    // With Pellor's Backup the work comes from it alone: the files its
    // record names go, its saved copies come back, whatever the mod holds
    // now. Without one (none, or one Pellor did not make) every file the mod
    // provides goes, as the user was warned, and nothing comes back.
    std::vector<ModFile> files;
    FolderNames gameNames(mapper, m_game);
    FolderNames backupNames(mapper, backup);
    if (backupHost) {
        const auto record = readRecord(*backupHost);
        if (!record) {
            r.failures.push_back("Cannot read the install record, nothing uninstalled: " +
                                 (*backupHost / AddedListName).string());
            return r;
        }
        std::unordered_set<std::string> savedKeys;
        for (std::size_t i = 0; i < GameFolderCount; ++i) {
            const auto dir = backupNames.folder(i);
            if (!dir) {
                continue;
            }
            durable::forEachEntry(*dir, [&](const std::string& name, unsigned char type) {
                if ((i == RootEntry && name == AddedListName) ||
                    name.starts_with(durable::TempPrefix) ||
                    !(type == DT_REG ||
                      (type == DT_UNKNOWN && durable::isRegularFile(*dir / name) &&
                       !fs::is_symlink(*dir / name)))) {
                    return;
                }
                ModFile f;
                f.name = name;
                f.entry = static_cast<std::uint8_t>(i);
                f.saved = true;
                savedKeys.insert(addedKey(i, name));
                files.push_back(std::move(f));
            });
        }
        for (const AddedFile& a : *record) {
            // A saved copy replaces its file in one step below.
            if (!savedKeys.contains(addedKey(a.entry, a.name))) {
                ModFile f;
                f.name = a.name;
                f.entry = static_cast<std::uint8_t>(a.entry);
                files.push_back(std::move(f));
            }
        }
        std::stable_sort(files.begin(), files.end(),
                         [](const ModFile& x, const ModFile& y) { return x.entry < y.entry; });
    } else {
        files = listModFiles(m_fs, m, GameFolderCount);
    }
    if (denominator == CountListed) {
        denominator = static_cast<std::int64_t>(files.size());
    }
    std::vector<std::size_t> modFiles; // the files worked on but ModInfo.txt, in folder order
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (!files[k].isModInfo) {
            modFiles.push_back(k);
        }
    }

    enter(progress, EnginePhase::DeletingFiles);
    bool changedGame = false;
    bool listedFileStays = false; // Backup must keep the record for another uninstall
    // A name in two spellings of one folder is one game file: it goes once.
    std::unordered_set<std::string> deletedPaths;
    for (std::size_t k : modFiles) {
        const ModFile& f = files[k];
        if (f.saved) {
            continue; // replaced in one step by its restore below
        }
        const std::string rel = relative(f.entry, f.name);
        if (!deletedPaths.insert(rel).second) {
            continue;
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
            listedFileStays = backupHost.has_value();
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
            std::string reason =
                saved && g ? durable::errorText(error, failedSide(error, *saved, *g, true))
                           : "no host path for " + (g ? fileText(backup, f.entry, f.name)
                                                      : fileText(m_game, f.entry, f.name));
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
        if (saved && !fs::remove(*saved, ec) && ec) {
            r.failures.push_back("Cannot delete the saved copy of " + relative(f.entry, f.name) +
                                 ": " + durable::errorText(ec.value(), *saved));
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
            for (const DirEntry& entry : m_fs.list(fileText(m, i, "*.*"), ListMode::FilesOnly)) {
                doomed.push_back(*folder / entry.hostName);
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
    // Outside input that makes a path: it must be one name Windows would make,
    // checked before any lookup ("*" would match another folder as a pattern).
    if (!nameProblem(name).empty() || isReservedName(name)) {
        return NewFolderResult::InvalidName;
    }
    const std::string path = modFolder(m_pellor, name);
    if (!m_fs.folderTest(path).empty()) {
        return NewFolderResult::AlreadyExists;
    }
    (void)m_fs.makeFolder(path);
    return m_fs.folderTest(path).empty() ? NewFolderResult::InvalidName : NewFolderResult::Made;
}

} // namespace pellor
