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
// The install record: a mod of a million files at the longest Windows path fits.
constexpr std::uint64_t AddedListMaxBytes = std::uint64_t{256} << 20;

// base + "\" + entry, without the entry's trailing "\" (the base itself for the root).
std::string folderText(std::string_view base, std::size_t entry) {
    std::string_view e = gameFolders()[entry];
    if (e.empty()) {
        return std::string(base);
    }
    e.remove_suffix(1);
    return std::string(base) + "\\" + std::string(e);
}

std::string fileText(std::string_view base, std::size_t entry, std::string_view name) {
    return std::string(base) + "\\" + std::string(gameFolders()[entry]) + std::string(name);
}

std::string relative(std::size_t entry, std::string_view name) {
    return std::string(gameFolders()[entry]) + std::string(name);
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
bool openModFile(const host::Folder* dir, int dirError, const fs::path& dirPath,
                 const host::Folder& modDir, const std::string& name, durable::Source& source,
                 std::string& reason) {
    if (dirPath.empty()) {
        reason = "no host path";
        return false;
    }
    const fs::path path = dirPath / name;
    int error = dirError;
    if (dir) {
        error = durable::openSource(*dir, name, source);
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
    const auto& table = gameFolders();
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
        const std::string_view e = gameFolders()[i];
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
        out += gameFolders()[f.entry];
        out += '\0';
        out += f.name;
        out += '\0';
    }
    return out;
}

// The record in a Backup, read without blocking and within its bound. One
// that is there but cannot be read (a FIFO, a link, far too large) sets
// `unreadable` to the reason: acting without it could delete the game's own
// files, so nothing is done.
std::optional<std::vector<AddedFile>> readRecord(const fs::path& backupHost,
                                                 std::string* unreadable = nullptr) {
    const fs::path file = backupHost / ModEngine::AddedListName;
    int error = 0;
    if (const auto bytes = durable::readFile(file, AddedListMaxBytes, &error)) {
        auto record = parseRecord(*bytes);
        if (!record && unreadable) {
            *unreadable = "Not an install record: " + file.string();
        }
        return record;
    }
    if (error != ENOENT && unreadable) {
        *unreadable = host::readErrorText(error) + ": " + file.string();
    }
    return std::nullopt;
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

// The mod's and the game's folders, opened for every step that follows,
// and a Backup that is no link; empty, with the reason in `r`, otherwise.
struct WorkFolders {
    std::optional<fs::path> modHost;
    host::Folder modDir;
    host::Folder gameDir;
};
std::optional<WorkFolders> openWorkFolders(const PathMapper& mapper, const std::string& m,
                                           const std::string& game, std::string_view nothingDone,
                                           EngineReport& r) {
    WorkFolders work;
    work.modHost = mapper.toHost(m);
    const auto gameHost = mapper.toHost(game);
    if (!work.modHost || !gameHost) {
        r.failures.push_back("Cannot find the folder of " + (work.modHost ? game : m));
        return std::nullopt;
    }
    int error = 0;
    work.modDir = host::Folder::open(*work.modHost, true, &error);
    if (work.modDir) {
        work.gameDir = host::Folder::open(*gameHost, true, &error);
    }
    if (!work.gameDir) {
        r.failures.push_back("Cannot open the folder of " + (work.modDir ? game : m) + ": " +
                             durable::errorText(error, work.modDir ? *gameHost : *work.modHost));
        return std::nullopt;
    }
    if (auto reason = linkedBackup(mapper, m + "\\Backup")) {
        r.failures.push_back("Cannot use Backup, nothing " + std::string(nothingDone) + ": " +
                             *reason);
        return std::nullopt;
    }
    return work;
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
    const auto gameHost = fs.mapper().toHost(game);
    const host::Folder gameDir = gameHost ? host::Folder::open(*gameHost) : host::Folder();
    FolderNames gameNames(fs.mapper(), std::string(game), gameDir);
    std::vector<fs::path> sources;
    std::size_t compared = 0;
    for (const ModFile& f : listModFiles(fs, m, GameFolderCount, &sources)) {
        if (f.isModInfo) {
            continue;
        }
        const auto g = gameNames.find(f.entry, f.name);
        if (sources[f.source].empty() || !g || !g->regular ||
            !sameBytes(sources[f.source] / f.hostName, *gameNames.folder(f.entry) / g->name)) {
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
    const host::Folder modDir = host::Folder::open(backupHost.parent_path());
    FolderNames backupNames(fs.mapper(), m + "\\Backup", modDir);
    std::vector<AddedFile> added;
    for (const ModFile& f : listModFiles(fs, m, GameFolderCount)) {
        if (f.isModInfo) {
            continue;
        }
        // Something of that name in Backup that is no saved copy (a link, a
        // folder) says the game's file was there: it is not one the install added.
        if (!backupNames.find(f.entry, f.name)) {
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
    std::string unreadable;
    if (readRecord(*modHost / stored, &unreadable) ||
        (!unreadable.empty() && !unreadable.starts_with("Not an install record"))) {
        return BackupKind::Pellor; // one whose record cannot be read is refused where it is used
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
    const auto modHost = mapper.toHost(m);
    const auto gameHost = mapper.toHost(m_game);
    const host::Folder modDir = modHost ? host::Folder::open(*modHost) : host::Folder();
    if (modDir) {
        (void)durable::removeTree(modDir, std::string(NewBackupName));
        (void)durable::removeTree(modDir, std::string(OldBackupName));
    }
    const host::Folder gameDir = gameHost ? host::Folder::open(*gameHost) : host::Folder();
    // Only Pellor's own Backup can hold its temporary files; a foreign one
    // is left as it is.
    const auto backupHost = mapper.toHost(m + "\\Backup");
    const bool backup = modDir && !m_fs.folderTest(m + "\\Backup").empty() && backupHost &&
                        durable::isRegularFile(*backupHost / AddedListName);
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
    auto work = openWorkFolders(mapper, m, m_game, "installed", r);
    if (!work) {
        return r;
    }
    const std::optional<fs::path>& modHost = work->modHost;
    const host::Folder& modDir = work->modDir;
    const host::Folder& gameDir = work->gameDir;
    int openError = 0;
    removeLeftovers(mod);

    switch (backupKind(mod)) {
    case BackupKind::Foreign: {
        // Whatever it holds is not the game's: it is kept, under a name that
        // says so, and never used. A file of that name goes into a folder of
        // it, or it would be a root file of the mod and go into the game.
        const std::string stored = m_fs.folderTest(backup);
        const std::string aside = setAsideName(mod);
        const fs::path from = *modHost / stored;
        const host::Folder* h = &modDir;
        std::error_code ec;
        const bool folder = fs::is_directory(fs::symlink_status(from, ec));
        std::string to = aside;
        if (!folder) {
            if (const int e = durable::makeFolder(modDir, aside); e != 0) {
                r.failures.push_back("Cannot move aside the Backup Pellor did not make, nothing "
                                     "installed: " +
                                     durable::errorText(e, *modHost / aside));
                return r;
            }
            to += "/" + stored;
        }
        if (::renameat2(h->fd(), stored.c_str(), h->fd(), to.c_str(), RENAME_NOREPLACE) != 0) {
            const int error = errno;
            if (!folder) {
                (void)durable::removeEmptyFolder(modDir, aside);
            }
            r.failures.push_back("Cannot move aside the Backup Pellor did not make, nothing "
                                 "installed: " +
                                 durable::errorText(error, from));
            return r;
        }
        (void)durable::syncFolder(modDir);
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
    FolderNames gameNames(mapper, m_game, gameDir);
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
                                         formatRecord(added))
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
        // game's own files and stay; its record grows by what this install adds.
        std::string unreadable;
        auto record = readRecord(*backupHost, &unreadable);
        if (!record) {
            r.failures.push_back("Cannot read the install record, nothing installed: " +
                                 unreadable);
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
    // The mod's folders the files are copied from, each opened below the mod
    // folder without following a link, once.
    std::vector<host::Folder> sourceDirs(sources.size());
    std::vector<int> sourceErrors(sources.size(), -1);
    const auto sourceDir = [&](std::uint32_t i) -> const host::Folder* {
        if (sourceErrors[i] < 0) {
            sourceErrors[i] = 0;
            const fs::path rel = sources[i].lexically_relative(modDir.path());
            if (rel.empty()) {
                sourceErrors[i] = ENOENT;
            } else {
                sourceDirs[i] = modDir.sub(rel, &sourceErrors[i]);
            }
        }
        return sourceDirs[i] ? &sourceDirs[i] : nullptr;
    };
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
                    (!saved   ? "no host path for " + fileText(backup, f.entry, f.name)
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
                r.failures.push_back(
                    "Cannot save " + rel + ": " +
                    durable::errorText(linked, failedSide(linked, placeText(gameNames, f.entry, g),
                                                          *saved, false)));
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
            const host::Folder* from = sourceDir(f.source);
            if (!openModFile(from, sourceErrors[f.source], sources[f.source], modDir, f.hostName,
                             source, reason)) {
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
    auto work = openWorkFolders(mapper, m, m_game, "restored", r);
    if (!work) {
        return r;
    }
    const host::Folder& modDir = work->modDir;
    const host::Folder& gameDir = work->gameDir;
    int openError = 0;
    removeLeftovers(mod);

    const BackupKind kind = backupKind(mod);
    std::optional<fs::path> backupHost;
    if (kind == BackupKind::Pellor || kind == BackupKind::Earlier) {
        backupHost = mapper.toHost(backup);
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
        }
        if (!r.ok()) {
            return r;
        }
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
    if (backupHost) {
        std::string unreadable;
        const auto record = readRecord(*backupHost, &unreadable);
        if (!record) {
            r.failures.push_back("Cannot read the install record, nothing uninstalled: " +
                                 unreadable);
            return r;
        }
        std::unordered_set<std::string> savedKeys;
        for (std::size_t i = 0; i < GameFolderCount; ++i) {
            const auto dir = backupNames.folder(i);
            const host::Folder* h = backupNames.open(i);
            if (!dir || !h) {
                continue;
            }
            durable::forEachEntry(*h, [&](const std::string& name, unsigned char type) {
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
        if (f.saved || f.failed) {
            continue; // replaced in one step by its restore below, or kept
        }
        const std::string rel = relative(f.entry, f.name);
        if (!deletedPaths.insert(rel).second) {
            continue;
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
            std::string reason =
                saved && g ? durable::errorText(error, failedSide(error, *saved, *g, true))
                           : "no host path for " + (g ? fileText(backup, f.entry, f.name)
                                                      : fileText(m_game, f.entry, f.name));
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
            for (DirEntry& entry : m_fs.list(fileText(m, i, "*.*"), ListMode::FilesOnly)) {
                doomed.emplace_back(folder, std::move(entry.hostName));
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
