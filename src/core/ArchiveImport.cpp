// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ArchiveImport.h"

#include "core/Cp1252.h"
#include "core/FileSystemService.h"
#include "core/GameFolders.h"
#include "core/ModLibrary.h"
#include "platform/ArchiveReader.h"
#include "platform/CaseFold.h"
#include "platform/CodePage.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/PathText.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <type_traits>

namespace pellor {
namespace {

namespace stdfs = std::filesystem;

constexpr std::string_view LeftoverPrefix = ".pellor-archive-";
// Written first into the folder an add unpacks into, so that what a killed
// add left is known as Pellor's own, not by a name anyone can give a folder.
// No archive brings it: names of Pellor's own are left out.
constexpr std::string_view LeftoverMark = ".pellor-unpacking";
constexpr std::string_view LeftoverMarkText =
    "Pellor unpacks a mod from its archive into this folder and gives it the mod's name when "
    "it is whole. Left by an add that was cut short, it is deleted by the next one.\n";

bool sameName(std::string_view a, std::string_view b) {
    return foldedKey(a) == foldedKey(b);
}

using host::ArchiveEntryType;
using host::ArchiveRead;
using host::ArchiveReader;
using host::ZipNames;
using ArchivePtr = std::unique_ptr<ArchiveReader>;

// Whether libarchive gives names as wide text only (Windows), not as the
// bytes the archive stores.
constexpr bool HostNamesAreWide = std::is_same_v<stdfs::path::value_type, wchar_t>;

bool isUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (decodeUtf8(text, pos, InvalidUtf8::Stop) == NotUtf8) {
            return false;
        }
    }
    return true;
}

// Which code page the zip's names that are not UTF-8 were made in. The old
// DOS default, cp437, unless the names plainly are cp1252: their accented
// letters (0xB0 and up, the most of cp1252's) are box-drawing pieces, Greek
// letters and mathematical signs in cp437, which nobody names a file with,
// while cp437's own letters (0x80 to 0xA5, and its "ß" at 0xE1) would be
// cp1252 punctuation; a byte that cp1252 leaves unassigned settles it for
// cp437.
ZipNames zipCodePage(const std::vector<std::string>& names) {
    int cp437Letters = 0;
    int cp1252Letters = 0;
    for (const std::string& name : names) {
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
                return ZipNames::Cp437;
            }
            if ((byte >= 0x80 && byte <= 0xA5) || byte == 0xE1) {
                ++cp437Letters;
            } else if (byte >= 0xB0) {
                ++cp1252Letters;
            }
        }
    }
    return cp1252Letters > cp437Letters ? ZipNames::Cp1252 : ZipNames::Cp437;
}

// The entry's name in UTF-8, or nothing when it does not read as UTF-8 in
// the way the headers are being read.
std::optional<std::string> readableName(ArchiveReader& a, ZipNames names) {
    if constexpr (HostNamesAreWide) {
        // On Windows libarchive keeps a name as wide text, converted from
        // what the archive says it is (UTF-8, the code page asked for, else
        // the OEM code page); its narrow forms hold only what the ANSI code
        // page can.
        const wchar_t* wide = a.nameWide();
        if (wide == nullptr) {
            return std::nullopt;
        }
        return host::textOf(stdfs::path(wide));
    }
    const char* utf8Name = a.nameUtf8();
    if (utf8Name == nullptr || (names == ZipNames::AsStored && !isUtf8(utf8Name))) {
        return std::nullopt;
    }
    return std::string(utf8Name);
}

// The stored bytes of each zip entry's name that has no UTF-8 flag, in the
// order of the headers (nothing for the others), where libarchive gives no
// bytes (Windows). Such a name reads differently in cp437 and in ISO-8859-1
// (no byte from 0x80 up is the same character in both), a flagged or ASCII
// one the same; ISO-8859-1 gives each byte as the character of its value.
std::vector<std::optional<std::string>> storedZipNames(const host::ArchiveOpener& open,
                                                       const host::ArchiveFile& file) {
    std::vector<std::optional<std::string>> stored;
    std::string reason;
    const ArchivePtr dos = open(file, ZipNames::Cp437, reason);
    const ArchivePtr latin = dos ? open(file, ZipNames::Latin1, reason) : nullptr;
    if (!latin) {
        return stored;
    }
    const auto next = [](ArchiveReader& x) {
        const ArchiveRead r = x.next();
        return r == ArchiveRead::Ok || r == ArchiveRead::Warning;
    };
    while (next(*dos) && next(*latin)) {
        if (!dos->isZip()) {
            return {};
        }
        const wchar_t* asDos = dos->nameWide();
        const wchar_t* asLatin = latin->nameWide();
        if (asDos == nullptr || asLatin == nullptr || std::wstring_view(asDos) == asLatin) {
            stored.emplace_back();
            continue;
        }
        std::string bytes;
        for (const wchar_t c : std::wstring_view(asLatin)) {
            bytes += static_cast<char>(c & 0xFF);
        }
        stored.emplace_back(std::move(bytes));
    }
    return stored;
}

// An entry's name as a walk over the headers reads it: its UTF-8 text, or
// nothing when it does not read as UTF-8 in the way the headers are read,
// and then the bytes it is stored as.
struct EntryName {
    std::optional<std::string> readable;
    std::string stored;
};

class NameReader {
public:
    NameReader(const host::ArchiveOpener& open, const host::ArchiveFile& archive, ZipNames names)
        : m_names(names) {
        if (HostNamesAreWide && names == ZipNames::AsStored) {
            m_stored = storedZipNames(open, archive);
        }
    }

    // The next entry's name; called once for each header, in order.
    EntryName next(ArchiveReader& a) {
        const std::size_t k = m_index++;
        if (k < m_stored.size() && m_stored[k]) {
            const std::string& bytes = *m_stored[k];
            return {isUtf8(bytes) ? std::optional<std::string>(bytes) : std::nullopt, bytes};
        }
        EntryName name{readableName(a, m_names), {}};
        if (!name.readable) {
            const char* raw = a.nameStored();
            name.stored = raw != nullptr ? raw : "";
        }
        return name;
    }

private:
    ZipNames m_names;
    std::vector<std::optional<std::string>> m_stored;
    std::size_t m_index = 0;
};

std::string archiveReason(ArchiveReader& a) {
    std::string why = a.failure();
    return why.empty() ? "it is damaged" : why;
}

std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

std::string joinPath(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        if (!text.empty()) {
            text += '/';
        }
        text += parts[i];
    }
    return text;
}

struct Entry {
    std::vector<std::string> parts; // without empty and "." components
    bool isFolder = false;
    std::int64_t size = 0;
    bool leftOut = false; // below a name no add brings (leftOutName): never unpacked
};

// Why an add never brings a name, or empty. A Backup the mod folder holds
// makes the mod installed, its record deciding what uninstall deletes from
// the game, so none may come from a download: not in any letter case, nor
// with the trailing dots and blanks Windows drops from a name it makes
// ("Backup." is made as "Backup"). Pellor's own hidden names (the record,
// the staging folders, the temporary files) are as much its own.
std::string ownNameReason(std::string_view part) {
    std::string_view asWindowsMakes = part;
    while (!asWindowsMakes.empty() &&
           (asWindowsMakes.back() == '.' || asWindowsMakes.back() == ' ')) {
        asWindowsMakes.remove_suffix(1);
    }
    if (foldedKey(asWindowsMakes) == "backup") {
        return "a downloaded Backup is never taken for an install";
    }
    if (foldedKey(part).starts_with(".pellor-")) {
        return "Pellor keeps that name for itself";
    }
    return {};
}

// Why a part of an entry's path is left out wherever it lies, or empty. A
// name Windows reserves would be the device, not a file, to the game (CON,
// NUL.txt, COM1, in any letter case), or not the name Windows makes (a
// trailing dot or blank is dropped).
std::string leftOutName(std::string_view part) {
    if (std::string why = ownNameReason(part); !why.empty()) {
        return why;
    }
    if (!isReservedName(part)) {
        return {};
    }
    if (part.back() == '.' || part.back() == ' ') {
        return "Windows drops the dots and blanks it ends in";
    }
    return "Windows keeps that name for a device";
}

// The reason an entry is refused, or empty when it may be unpacked.
std::string refusal(ArchiveReader& a, const std::string& name, std::vector<std::string>& parts) {
    if (name.empty()) {
        return "it has no name";
    }
    if (name[0] == '/' || name[0] == '\\') {
        return "absolute path";
    }
    if (name.size() >= 2 && name[1] == ':') {
        return "drive letter";
    }
    if (a.isHardLink()) {
        return "hard link";
    }
    const ArchiveEntryType type = a.type();
    switch (type) {
    case ArchiveEntryType::SymbolicLink:
        return "symbolic link";
    case ArchiveEntryType::Device:
        return "device";
    case ArchiveEntryType::Fifo:
        return "FIFO";
    case ArchiveEntryType::Other:
        return "not a file or a folder";
    case ArchiveEntryType::File:
    case ArchiveEntryType::Folder:
        break;
    }
    std::vector<std::string> kept;
    for (std::string& part : splitPath(name)) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            return "\"..\" in its path";
        }
        if (!nameProblem(part).empty()) {
            return "a name Windows cannot hold";
        }
        kept.push_back(std::move(part));
    }
    if (kept.empty()) {
        return type == ArchiveEntryType::Folder ? std::string() : "it has no name";
    }
    parts = std::move(kept);
    return {};
}

// Whether the entry's path, from `depth` on, starts in a folder the game
// reads or is one of the root files a mod carries.
bool knownBelow(const Entry& entry, std::size_t depth) {
    const std::size_t rest = entry.parts.size() - depth;
    if (rest == 1 && !entry.isFolder) {
        const std::string& file = entry.parts[depth];
        return sameName(file, "ModInfo.txt") || sameName(file, "ModPic.bmp");
    }
    if (rest < 2 && !entry.isFolder) {
        return false;
    }
    const std::string& first = entry.parts[depth];
    for (std::string_view folder : gameFolders()) {
        if (folder.empty()) {
            continue;
        }
        if (sameName(folder.substr(0, folder.find('\\')), first)) {
            return true;
        }
    }
    return false;
}

std::string stemOf(const stdfs::path& archive) {
    std::string stem = host::textOf(archive.filename());
    const auto dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        stem.erase(dot);
    }
    if (stem.size() > 4 && sameName(stem.substr(stem.size() - 4), ".tar")) {
        stem.erase(stem.size() - 4);
    }
    return stem;
}

Status writeEntryData(ArchiveReader& a, const stdfs::path& target, std::uint64_t& done,
                      std::uint64_t limit, std::uint64_t total, EngineProgress* progress) {
    host::FileHandle file;
    if (const int error = host::createFile(target, file); error != 0) {
        return Status::failure(std::strerror(error));
    }
    const void* buffer = nullptr;
    std::size_t size = 0;
    std::int64_t offset = 0;
    Status status;
    for (;;) {
        const ArchiveRead r = a.readBlock(buffer, size, offset);
        if (r == ArchiveRead::End) {
            break;
        }
        if (r != ArchiveRead::Ok) {
            // A warning on data is a checksum that does not match: damage.
            status = Status::failure(archiveReason(a));
            break;
        }
        done += size;
        if (done > limit) {
            status = Status::failure("it unpacks to more than its entries declare");
            break;
        }
        if (const int error = host::seek(file.get(), static_cast<std::uint64_t>(offset));
            error != 0) {
            status = Status::failure(std::strerror(error));
            break;
        }
        if (const int error = host::writeAll(file.get(), {static_cast<const char*>(buffer), size});
            error != 0) {
            status = Status::failure(std::strerror(error));
            break;
        }
        if (progress != nullptr && total > 0) {
            progress->value(100.0 * static_cast<double>(done) / static_cast<double>(total));
        }
    }
    if (const int error = file.close(); error != 0 && status) {
        status = Status::failure(std::strerror(error));
    }
    return status;
}

// The folder and all it holds; never follows a link inside.
void removeTree(const stdfs::path& folder) {
    (void)host::removeTree(folder, true, nullptr);
}

// One flush of the whole file system beats one per file on a large mod.
Status syncPath(const stdfs::path& path) {
    int error = 0;
    const host::Folder folder = host::Folder::open(path, true, &error);
    if (folder) {
        error = host::syncFileSystem(folder);
    }
    return error == 0 ? Status::success() : Status::failure(std::strerror(error));
}

// Why an archive without a file to unpack adds no mod (an empty mod folder
// would be listed as one): what was left out, as a failed step is told.
std::string noModReason(const std::vector<std::string>& leftOut) {
    if (leftOut.empty()) {
        return "it holds no file, so there is no mod to add";
    }
    constexpr std::size_t Shown = 3;
    std::string text = "every file in it is left out, so there is no mod to add (";
    for (std::size_t i = 0; i < leftOut.size() && i < Shown; ++i) {
        text += (i ? "; " : "") + leftOut[i];
    }
    return text + (leftOut.size() > Shown ? "; ...)" : ")");
}

} // namespace

ArchiveImport addModFromArchive(const FileSystemService& fs, const host::ArchiveOpener& open,
                                std::string_view pellorDirectory, const stdfs::path& archivePath,
                                std::string_view name, EngineProgress* progress) {
    ArchiveImport result;
    const std::string label = host::textOf(archivePath.filename());
    auto fail = [&](const std::string& reason) {
        result.ok = false;
        result.failure = "Cannot add " + label + ": " + reason;
        return result;
    };
    const std::optional<stdfs::path> modsHost = fs.mapper().toHost(modsFolder(pellorDirectory));
    std::error_code ec;
    if (!modsHost || !stdfs::is_directory(*modsHost, ec)) {
        return fail("the mods folder does not exist");
    }

    // Opened once, as the other outside files are: without waiting (a FIFO
    // would hold the write lock until something wrote to it) and only as a
    // regular file, looked at first so that a device is never opened.
    host::SourceFile file;
    if (const auto info = host::fileInfo(archivePath); info && !info->isFile) {
        return fail("it is not a regular file");
    }
    if (const int error = host::openSource(archivePath, file); error != 0) {
        return fail(error == EINVAL ? "it is not a regular file" : std::strerror(error));
    }
    const host::ArchiveFile archive{file.fd()};

    const host::Utf8Locale utf8;
    std::string reason;
    // First pass: the names and sizes, so that the root, the name and the
    // space needed are known before anything is written. The names are read
    // as stored first; a zip whose names are not all UTF-8 is read once more,
    // its headers only, in the code page they were made in.
    std::vector<Entry> entries;
    ZipNames zipNames = ZipNames::AsStored;
    for (;;) {
        entries.clear();
        result.leftOut.clear();
        std::vector<std::string> codePageNames;
        std::set<std::string> leftOutTold; // each folder once, however many entries it holds
        ArchivePtr a = open(archive, zipNames, reason);
        if (!a) {
            return fail(reason);
        }
        NameReader names(open, archive, zipNames);
        for (;;) {
            const ArchiveRead r = a->next();
            if (r == ArchiveRead::End) {
                break;
            }
            if (r == ArchiveRead::Failed) {
                return fail(archiveReason(*a));
            }
            const EntryName read = names.next(*a);
            const std::optional<std::string>& readable = read.readable;
            if (!readable) {
                const std::string& raw = read.stored;
                if (zipNames == ZipNames::AsStored && a->isZip()) {
                    codePageNames.push_back(raw);
                }
                // Shown as cp1252, which has a character for every byte.
                result.leftOut.push_back(cp1252ToUtf8(raw) + ": its name cannot be read");
                continue;
            }
            const std::string& entryName = *readable;
            Entry entry;
            if (std::string why = refusal(*a, entryName, entry.parts); !why.empty()) {
                result.leftOut.push_back(entryName + ": " + why);
                continue;
            }
            if (entry.parts.empty()) {
                continue;
            }
            entry.isFolder = a->type() == ArchiveEntryType::Folder;
            entry.size = a->size().value_or(0);
            // Wherever it lies: in the root, beside it, or in a wrapper
            // that is stripped, whose other entries are kept in the mod;
            // a folder so named is told once.
            for (std::size_t i = 0; i < entry.parts.size(); ++i) {
                const std::string why = leftOutName(entry.parts[i]);
                if (why.empty()) {
                    continue;
                }
                entry.leftOut = true;
                const std::string path = joinPath(entry.parts, 0, i + 1);
                if (leftOutTold.insert(foldedKey(path)).second) {
                    result.leftOut.push_back(path + ": " + why);
                }
                break;
            }
            entries.push_back(std::move(entry));
        }
        if (codePageNames.empty()) {
            break;
        }
        zipNames = zipCodePage(codePageNames);
    }

    // The mod's root: the shallowest folder below which a known folder or
    // root file appears. What is left out has no say in it: a downloaded
    // "Backup/odf/..." would otherwise become the mod.
    std::optional<std::vector<std::string>> root;
    for (const Entry& entry : entries) {
        if (entry.leftOut) {
            continue;
        }
        for (std::size_t depth = 0; depth < entry.parts.size(); ++depth) {
            if (root && depth >= root->size()) {
                break;
            }
            if (knownBelow(entry, depth)) {
                root.emplace(entry.parts.begin(),
                             entry.parts.begin() + static_cast<std::ptrdiff_t>(depth));
                break;
            }
        }
    }
    result.noKnownFolder = !root.has_value();
    const std::vector<std::string> rootParts = root.value_or(std::vector<std::string>{});
    for (std::size_t i = 0; i < rootParts.size(); ++i) {
        result.stripped.push_back(joinPath(rootParts, 0, i + 1));
    }

    // Where each entry goes inside the new folder, or nothing when it is left out.
    std::vector<std::optional<std::vector<std::string>>> targets;
    std::set<std::string> outside;
    // Windows holds one name for "ODF" and "odf": each path is spelled as the
    // archive first spelled it, so files do not split over two folders the
    // game would see as one, and a repeated file replaces the earlier one.
    std::map<std::string, std::string> spellings;
    std::uint64_t total = 0;
    std::size_t files = 0;
    for (const Entry& entry : entries) {
        if (entry.leftOut) {
            targets.emplace_back();
            continue;
        }
        std::size_t common = 0;
        while (common < rootParts.size() && common < entry.parts.size() &&
               entry.parts[common] == rootParts[common]) {
            ++common;
        }
        std::vector<std::string> target(entry.parts.begin() + static_cast<std::ptrdiff_t>(common),
                                        entry.parts.end());
        if (common < rootParts.size()) {
            if (target.empty()) {
                targets.emplace_back();
                continue; // a wrapper folder itself
            }
            outside.insert(joinPath(entry.parts, 0, common + 1));
        }
        if (target.empty()) {
            targets.emplace_back();
            continue;
        }
        total += static_cast<std::uint64_t>(std::max<std::int64_t>(entry.size, 0));
        files += entry.isFolder ? 0 : 1;
        std::string key;
        for (std::string& part : target) {
            key += foldedKey(part) + '/';
            const auto [it, added] = spellings.try_emplace(key, part);
            part = it->second;
        }
        targets.emplace_back(std::move(target));
    }
    result.outsideRoot.assign(outside.begin(), outside.end());
    if (files == 0) {
        return fail(noModReason(result.leftOut));
    }

    std::string modName(name);
    if (modName.empty()) {
        // The wrapper nearest the mod's root: "Download/Nested Fleet/odf"
        // holds the mod "Nested Fleet".
        const std::string given = rootParts.empty() ? stemOf(archivePath) : rootParts.back();
        modName = given.substr(std::min(given.find_first_not_of('.'), given.size()));
        if (modName != given) {
            result.renamedFrom = given;
        }
    }
    if (!nameProblem(modName).empty() || isReservedName(modName)) {
        result.nameRefused = NewFolderResult::InvalidName;
        return fail("\"" + modName + "\" is not a name Windows can give a folder");
    }
    if (isHiddenName(modName)) {
        result.nameRefused = NewFolderResult::HiddenName;
        return fail("\"" + modName +
                    "\" starts with \".\", and the mods folder would never list it");
    }
    if (const std::string existing = fs.folderTest(modFolder(pellorDirectory, modName));
        !existing.empty()) {
        result.nameRefused = NewFolderResult::AlreadyExists;
        return fail("a mod named \"" + existing + "\" exists already");
    }

    const stdfs::space_info space = stdfs::space(*modsHost, ec);
    if (!ec && total > space.available) {
        return fail("it unpacks to " + std::to_string(total) + " bytes, more than the " +
                    std::to_string(space.available) + " bytes free on the disk");
    }

    stdfs::path temp;
    if (const int error = host::makeTempFolder(*modsHost, LeftoverPrefix, temp); error != 0) {
        return fail(std::strerror(error));
    }
    {
        host::FileHandle mark;
        int error = host::createFile(temp / host::pathOf(LeftoverMark), mark);
        if (error == 0) {
            error = host::writeAll(mark.get(), LeftoverMarkText);
        }
        if (const int closed = mark.close(); error == 0) {
            error = closed;
        }
        if (error != 0) {
            removeTree(temp);
            return fail(std::strerror(error));
        }
    }

    // Second pass: the data, in the same order as the headers of the first.
    {
        ArchivePtr a = open(archive, zipNames, reason);
        if (!a) {
            removeTree(temp);
            return fail(reason);
        }
        NameReader names(open, archive, zipNames);
        std::size_t index = 0;
        std::uint64_t done = 0;
        for (;;) {
            // Between two entries: what is unpacked so far goes with the folder.
            if (progress != nullptr && progress->stopRequested()) {
                removeTree(temp);
                result.stopped = true;
                return fail("stopped before it was unpacked");
            }
            const ArchiveRead r = a->next();
            if (r == ArchiveRead::End) {
                break;
            }
            if (r == ArchiveRead::Failed) {
                removeTree(temp);
                return fail(archiveReason(*a));
            }
            const std::optional<std::string> readable = names.next(*a).readable;
            std::vector<std::string> parts;
            if (!readable || !refusal(*a, *readable, parts).empty() || parts.empty()) {
                continue;
            }
            if (index >= targets.size()) {
                break;
            }
            const std::optional<std::vector<std::string>>& target = targets[index++];
            if (!target) {
                continue;
            }
            stdfs::path path = temp;
            for (const std::string& part : *target) {
                path /= host::pathOf(part);
            }
            const bool isFolder = a->type() == ArchiveEntryType::Folder;
            stdfs::create_directories(isFolder ? path : path.parent_path(), ec);
            if (ec) {
                removeTree(temp);
                return fail(ec.message());
            }
            if (isFolder) {
                continue;
            }
            if (Status s = writeEntryData(*a, path, done, total, total, progress); !s) {
                removeTree(temp);
                return fail(joinPath(*target, 0, target->size()) + ": " + s.reason());
            }
        }
    }

    if (Status s = syncPath(temp); !s) {
        removeTree(temp);
        return fail(s.reason());
    }
    // The temporary folder was made for this user alone; the mod folder gets
    // the mode any folder made here gets.
    if (const int error = host::giveUsualFolderMode(temp); error != 0) {
        removeTree(temp);
        return fail(std::strerror(error));
    }
    // Never over a folder of that name made meanwhile, not even an empty one.
    int moveError = 0;
    const host::Folder mods = host::Folder::open(*modsHost, true, &moveError);
    if (mods) {
        moveError = host::moveNew(mods, host::textOf(temp.filename()), mods, modName);
    }
    if (moveError != 0) {
        removeTree(temp);
        return fail(std::strerror(moveError));
    }
    // Once named, the folder is the mod's: a kill before the mark goes leaves
    // only a hidden file in a whole mod.
    if (const host::Folder made = mods.sub(host::pathOf(modName))) {
        (void)host::removeFile(made, std::string(LeftoverMark));
    }
    (void)syncPath(*modsHost);
    result.ok = true;
    result.modName = modName;
    return result;
}

std::vector<std::string> importNotes(const ArchiveImport& result) {
    std::vector<std::string> notes;
    if (!result.renamedFrom.empty()) {
        notes.push_back("Named the mod \"" + result.modName + "\", not \"" + result.renamedFrom +
                        "\": a name that starts with \".\" would hide it.");
    }
    for (const std::string& folder : result.stripped) {
        notes.push_back("Stripped the wrapper folder \"" + folder + "\".");
    }
    for (const std::string& item : result.outsideRoot) {
        notes.push_back("Kept \"" + item + "\", which lay outside the mod, in the mod folder.");
    }
    for (const std::string& entry : result.leftOut) {
        notes.push_back("Left out " + entry + ".");
    }
    if (result.noKnownFolder) {
        notes.push_back("None of its files is in a folder the game reads.");
    }
    return notes;
}

void removeArchiveLeftovers(const FileSystemService& fs, std::string_view pellorDirectory) {
    const std::optional<stdfs::path> modsHost = fs.mapper().toHost(modsFolder(pellorDirectory));
    const host::Folder mods = modsHost ? host::Folder::open(*modsHost) : host::Folder();
    if (!mods) {
        return;
    }
    for (const std::string& name : host::entries(mods)) {
        if (!name.starts_with(LeftoverPrefix)) {
            continue;
        }
        const host::Folder folder = mods.sub(host::pathOf(name)); // never through a link
        if (!folder) {
            continue;
        }
        const auto mark = host::fileInfo(folder, std::string(LeftoverMark), false);
        if (mark && mark->isFile) {
            (void)host::removeTree(mods, name, true, nullptr);
        } else {
            // Made and not yet marked: an empty folder holds nothing to lose.
            (void)host::removeEmptyFolder(mods, name);
        }
    }
}

} // namespace pellor
