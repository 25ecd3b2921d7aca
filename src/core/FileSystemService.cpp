// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileSystemService.h"

#include "core/FolderFiles.h"
#include "platform/CaseFold.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/PathText.h"
#include "platform/ShortName.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace pellor {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string_view withoutTrailingSeparators(std::string_view text) {
    while (text.size() > 1 && isSeparator(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A folder's text as listings name it in their reasons: with its separator.
std::string asFolderText(std::string_view folder) {
    std::string text(folder);
    if (text.empty() || !isSeparator(text.back())) {
        text += '\\';
    }
    return text;
}

// The folder part (with its separator) and the last component of a text.
std::pair<std::string_view, std::string_view> splitLast(std::string_view text) {
    const std::size_t sep = text.find_last_of("\\/");
    if (sep == std::string_view::npos) {
        return {std::string_view(), text};
    }
    return {text.substr(0, sep + 1), text.substr(sep + 1)};
}

// A name Windows could create: no reserved character, no control character.
bool isValidNewName(std::string_view name) {
    return nameProblem(name).empty();
}

Status failure(std::string_view what, std::string_view windowsPath) {
    return Status::failure(std::string(what) + ": " + std::string(windowsPath));
}

Status errnoFailure(int err, std::string_view windowsPath) {
    return failure(std::generic_category().message(err), windowsPath);
}

bool isHostFolder(const fs::path& p) {
    const auto info = host::fileInfo(p);
    return info && info->isFolder;
}

} // namespace

// Wine's directory order (lessAsWineSorts), each name's key made once.
void sortAsWine(std::vector<DirEntry>& entries) {
    std::vector<std::pair<std::u16string, DirEntry>> keyed;
    keyed.reserve(entries.size());
    for (DirEntry& entry : entries) {
        keyed.emplace_back(wineSortKey(entry.name), std::move(entry));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first
                                  : lessAsWineSorts(a.second.name, b.second.name);
    });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i] = std::move(keyed[i].second);
    }
}

namespace {

// Wine answers a name without wildcards with one entry, hidden or not: the
// name in exactly that spelling when the folder holds it, else the first in
// Wine's order of its letter-case twins and the entries whose short name it
// is. The listing then shows that entry or nothing; never a twin beside it.
void keepWinesEntry(std::vector<host::ListedEntry>& entries, std::string_view name) {
    std::vector<DirEntry> twins;
    for (const host::ListedEntry& entry : entries) {
        std::string text = windowsName(entry.name);
        if (text == name) {
            twins = {{std::move(text), entry.isFolder, entry.name}};
            break;
        }
        if (matchesPattern(name, text) || PathMapper::isShortNameOf(name, text)) {
            twins.push_back({std::move(text), entry.isFolder, entry.name});
        }
    }
    sortAsWine(twins);
    std::erase_if(entries, [&](const host::ListedEntry& entry) {
        return twins.empty() || entry.name != twins.front().hostName;
    });
}

} // namespace

FileSystemService::FileSystemService(PathMapper mapper) : m_mapper(std::move(mapper)) {
}

std::vector<DirEntry> FileSystemService::list(std::string_view pattern, ListMode mode,
                                              std::vector<std::string>* skipped) const {
    std::vector<DirEntry> result;
    (void)list(pattern, mode, result, skipped);
    return result;
}

Status FileSystemService::list(std::string_view pattern, ListMode mode,
                               std::vector<DirEntry>& result,
                               std::vector<std::string>* skipped) const {
    auto [folderText, namePattern] = splitLast(pattern);
    const std::string_view match = namePattern.empty() ? std::string_view("*") : namePattern;
    const auto folder = m_mapper.toHost(folderText);
    if (!folder) {
        result.clear();
        return Status::success();
    }
    return list(MappedFolder{std::string(folderText), *folder}, match, mode, result, skipped);
}

Status FileSystemService::list(const MappedFolder& mapped, std::string_view match, ListMode mode,
                               std::vector<DirEntry>& result,
                               std::vector<std::string>* skipped) const {
    result.clear();
    const std::string folderText = asFolderText(mapped.text);
    const fs::path& folder = mapped.host;
    const auto info = host::fileInfo(folder);
    if (!info || !info->isFolder) {
        return Status::success();
    }
    // Names and types first; an entry's attribute is read only when its
    // name matches, so a pattern for one name costs one attribute read.
    int error = 0;
    const host::Folder open = host::Folder::open(folder, true, &error);
    std::vector<host::ListedEntry> entries;
    if (open) {
        error = host::listEntries(open, entries);
    }
    // A name without wildcards leaves Wine's one entry for it, which may
    // match it by its short name alone.
    const bool oneName = match.find_first_of("*?") == std::string_view::npos;
    if (oneName) {
        keepWinesEntry(entries, match);
    }
    // Copies: the entries' names are moved into the result below.
    std::unordered_set<std::string> utf8Names;
    for (const host::ListedEntry& entry : entries) {
        if (isUtf8(entry.name)) {
            utf8Names.insert(entry.name);
        }
    }
    const std::string_view where = withoutTrailingSeparators(folderText);
    const auto skip = [&](std::string_view text, const std::string& why) {
        if (skipped) {
            skipped->push_back("Not listed: \"" + std::string(text) + "\" in " +
                               std::string(where) + ": " + why);
        }
    };
    for (host::ListedEntry& entry : entries) {
        if (mode == ListMode::FilesOnly && entry.isFolder) {
            continue;
        }
        std::string text = windowsName(entry.name);
        if ((!oneName && !matchesPattern(match, text)) || host::isHiddenEntry(open, entry.name)) {
            continue;
        }
        // Joined into a path text, such a name would make components of its
        // own ("Mod\..\..") and reach another entry, or none.
        if (const std::string problem = nameProblem(text); !problem.empty()) {
            skip(text, problem);
            continue;
        }
        // Its text would reach the other entry, never this one.
        if (text != entry.name && utf8Names.contains(text) && !host::isHiddenEntry(open, text)) {
            skip(text, "another name in the folder reads the same");
            continue;
        }
        result.push_back({std::move(text), entry.isFolder, std::move(entry.name)});
    }
    sortAsWine(result);
    if (mode == ListMode::WithFolders) {
        std::vector<DirEntry> dots;
        for (const char* dot : {".", ".."}) {
            if (matchesPattern(match, dot)) {
                dots.push_back({dot, true, dot});
            }
        }
        result.insert(result.begin(), dots.begin(), dots.end());
    }
    return error == 0 ? Status::success() : errnoFailure(error, folderText);
}

std::vector<std::string> FileSystemService::listNames(std::string_view pattern, ListMode mode,
                                                      std::vector<std::string>* skipped) const {
    std::vector<std::string> names;
    for (DirEntry& entry : list(pattern, mode, skipped)) {
        names.push_back(std::move(entry.name));
    }
    return names;
}

Status FileSystemService::listFiles(std::string_view folder, FolderFiles& out) const {
    std::string folderText = asFolderText(folder);
    const auto hostFolder = m_mapper.toHost(folderText);
    if (!hostFolder) {
        out.m_entries.clear();
        out.m_folder = host::Folder();
        return Status::success();
    }
    return listFiles(MappedFolder{std::move(folderText), *hostFolder}, out);
}

Status FileSystemService::listFiles(const MappedFolder& mapped, FolderFiles& out) const {
    out.m_entries.clear();
    out.m_folder = host::Folder();
    const fs::path& hostFolder = mapped.host;
    const auto info = host::fileInfo(hostFolder);
    if (!info || !info->isFolder) {
        return Status::success();
    }
    int error = 0;
    out.m_folder = host::Folder::open(hostFolder, true, &error);
    std::vector<host::ListedEntry> entries;
    if (out.m_folder) {
        error = host::listEntries(out.m_folder, entries);
    }
    if (error != 0) {
        return errnoFailure(error, asFolderText(mapped.text));
    }
    // As in list(): a name that is no UTF-8 is left out when its Windows
    // text is the name of another visible entry. Such twins are rare, so
    // only their attributes are read here.
    bool anyNotUtf8 = false;
    for (const host::ListedEntry& entry : entries) {
        anyNotUtf8 = anyNotUtf8 || !isUtf8(entry.name);
    }
    // Copies: the entries' names are moved into the listing below.
    std::unordered_set<std::string> utf8Names;
    if (anyNotUtf8) {
        for (const host::ListedEntry& entry : entries) {
            if (isUtf8(entry.name)) {
                utf8Names.insert(entry.name);
            }
        }
    }
    out.m_entries.reserve(entries.size());
    for (host::ListedEntry& entry : entries) {
        if (entry.isFolder) {
            continue;
        }
        std::string text = windowsName(entry.name);
        if (!nameProblem(text).empty()) {
            continue;
        }
        if (text != entry.name && utf8Names.contains(text) &&
            !host::isHiddenEntry(out.m_folder, text)) {
            continue;
        }
        out.m_entries.push_back({std::move(text), false, std::move(entry.name)});
    }
    return Status::success();
}

std::string FileSystemService::folderTest(std::string_view path) const {
    auto entries = list(path, ListMode::WithFolders);
    return entries.empty() ? std::string() : std::move(entries.front().name);
}

bool FileSystemService::isFolder(std::string_view path) const {
    const auto hostPath = m_mapper.toHost(path);
    const auto info = hostPath ? host::fileInfo(*hostPath) : std::nullopt;
    return info && info->isFolder;
}

bool FileSystemService::isFile(std::string_view path) const {
    const auto hostPath = m_mapper.toHost(path);
    const auto info = hostPath ? host::fileInfo(*hostPath) : std::nullopt;
    return info && info->isFile;
}

Status FileSystemService::makeFolder(std::string_view path) {
    const std::string_view text = withoutTrailingSeparators(path);
    const std::string_view name = splitLast(text).second;
    if (!isValidNewName(name)) {
        return failure("Invalid folder name", path);
    }
    const auto target = m_mapper.toHost(text);
    if (!target || !isHostFolder(target->parent_path())) {
        return failure("Path not found", path);
    }
    if (host::fileInfo(*target, false)) {
        return failure("Path already exists", path);
    }
    const int err = host::makeFolder(target->parent_path() / host::pathOf(name));
    if (err != 0) {
        return errnoFailure(err, path);
    }
    m_mapper.noteAdded(target->parent_path(), name);
    return Status::success();
}

Status FileSystemService::removeFolder(std::string_view path) {
    const auto target = m_mapper.toHost(withoutTrailingSeparators(path));
    const auto info = target ? host::fileInfo(*target, false) : std::nullopt;
    if (!info) {
        return failure("Path not found", path);
    }
    if (!info->isFolder) {
        return failure("Not a folder", path);
    }
    const int err = host::removeEmptyFolder(*target);
    if (err == ENOTEMPTY || err == EEXIST) {
        return failure("Folder is not empty", path);
    }
    if (err != 0) {
        return errnoFailure(err, path);
    }
    m_mapper.forgetTree(*target);
    m_mapper.noteRemoved(target->parent_path(), host::textOf(target->filename()));
    return Status::success();
}

Status FileSystemService::deleteFiles(std::string_view pattern) {
    const auto names = list(pattern, ListMode::FilesOnly);
    if (names.empty()) {
        return failure("File not found", pattern);
    }
    const auto folderText = splitLast(pattern).first;
    const auto folder = m_mapper.toHost(folderText);
    if (!folder) {
        return failure("Path not found", pattern);
    }
    // Delete what can go; report the first that could not.
    Status result;
    for (const DirEntry& entry : names) {
        const std::string& name = entry.hostName;
        const fs::path file = *folder / host::pathOf(name);
        const std::string windowsPath = std::string(folderText) + entry.name;
        const auto info = host::fileInfo(file);
        int err = 0;
        if (info && host::isReadOnly(info->mode)) {
            if (result.ok()) {
                result = failure("File is read-only", windowsPath);
            }
            continue;
        }
        if ((err = host::removeFile(file)) == 0) {
            m_mapper.noteRemoved(*folder, name);
        } else if (result.ok()) {
            result = errnoFailure(err, windowsPath);
        }
    }
    return result;
}

Status FileSystemService::copyFile(std::string_view source, std::string_view target) {
    return copyFile(source, target, Durability::Normal);
}

Status FileSystemService::copyFile(std::string_view source, std::string_view target,
                                   Durability durability) {
    // This runs once per file of an install: every stat saved counts.
    std::optional<host::FileInfo> fromInfo;
    const auto from = m_mapper.toHost(source, fromInfo);
    if (fromInfo && fromInfo->isLink) {
        fromInfo = host::fileInfo(*from);
    }
    if (!fromInfo) {
        return failure("File not found", source);
    }
    if (!fromInfo->isFile) {
        return failure("Not a file", source);
    }
    if (!isValidNewName(splitLast(target).second)) {
        return failure("Invalid file name", target);
    }
    std::optional<host::FileInfo> toInfo;
    const auto to = m_mapper.toHost(target, toInfo);
    if (!to) {
        return failure("Path not found", target);
    }
    if (toInfo && toInfo->isLink) {
        toInfo = host::fileInfo(*to);
    }
    if (toInfo && toInfo->isFolder) {
        return failure("A folder of that name exists", target);
    }
    if (toInfo && host::isReadOnly(toInfo->mode)) {
        return failure("File is read-only", target);
    }
    const int err =
        host::copyFileAtomic(*from, *to, durability == Durability::Synced, toInfo.has_value());
    if (err == ENOENT || err == ENOTDIR) {
        return failure(fs::exists(*from) ? "Path not found" : "File not found",
                       fs::exists(*from) ? target : source);
    }
    if (err != 0) {
        return errnoFailure(err, target);
    }
    m_mapper.noteAdded(to->parent_path(), host::textOf(to->filename()));
    return Status::success();
}

Status FileSystemService::resetAttributes(std::string_view path) {
    const auto target = m_mapper.toHost(withoutTrailingSeparators(path));
    if (!target || !host::fileInfo(*target)) {
        return failure("File not found", path);
    }
    const int err = host::resetAttributes(*target);
    return err == 0 ? Status::success() : errnoFailure(err, path);
}

Status FileSystemService::rename(std::string_view oldPath, std::string_view newPath) {
    const auto from = m_mapper.toHost(withoutTrailingSeparators(oldPath));
    if (!from || !host::fileInfo(*from, false)) {
        return failure("File not found", oldPath);
    }
    const std::string_view newText = withoutTrailingSeparators(newPath);
    const std::string_view newName = splitLast(newText).second;
    if (!isValidNewName(newName)) {
        return failure("Invalid file name", newPath);
    }
    const auto to = m_mapper.toHost(newText);
    if (!to || !isHostFolder(to->parent_path())) {
        return failure("Path not found", newPath);
    }
    const fs::path destination = to->parent_path() / host::pathOf(newName);
    if (host::fileInfo(*to, false)) {
        // The lookup finds the old entry itself only when the names differ
        // in letter case alone; anything else is another entry.
        if (*to != *from) {
            return failure("File already exists", newPath);
        }
        if (destination == *from) {
            return Status::success();
        }
    }
    const int err = host::renameEntry(*from, destination);
    if (err != 0) {
        return errnoFailure(err, newPath);
    }
    m_mapper.forgetTree(*from);
    m_mapper.noteRemoved(from->parent_path(), host::textOf(from->filename()));
    m_mapper.noteAdded(destination.parent_path(), host::textOf(destination.filename()));
    return Status::success();
}

Status FileSystemService::deleteFolder(std::string_view path, bool force) {
    const auto target = m_mapper.toHost(withoutTrailingSeparators(path));
    const auto info = target ? host::fileInfo(*target, false) : std::nullopt;
    if (!info) {
        return failure("Path not found", path);
    }
    if (!info->isFolder && !info->isLink) {
        return failure("Not a folder", path);
    }
    fs::path failed;
    const int err = host::removeTree(*target, force, &failed);
    m_mapper.forgetTree(*target);
    if (err == 0) {
        m_mapper.noteRemoved(target->parent_path(), host::textOf(target->filename()));
        return Status::success();
    }
    m_mapper.forgetTree(target->parent_path());
    const auto failedText = m_mapper.toWindows(failed);
    const std::string where = failedText ? *failedText : std::string(path);
    return err == EACCES && !force ? failure("File is read-only", where) : errnoFailure(err, where);
}

std::optional<std::string> FileSystemService::readFile(std::string_view path,
                                                       std::uint64_t maxBytes,
                                                       std::string* reason) const {
    const auto source = m_mapper.toHost(path);
    std::string bytes;
    const int err = source ? host::readRegularFile(*source, maxBytes, bytes) : ENOENT;
    if (err != 0) {
        if (reason) {
            *reason = failure(host::readErrorText(err), path).reason();
        }
        return std::nullopt;
    }
    return bytes;
}

Status FileSystemService::writeFileAtomic(std::string_view path, std::string_view bytes) {
    return writeFileAtomic(path, bytes, Durability::Normal);
}

Status FileSystemService::writeFileAtomic(std::string_view path, std::string_view bytes,
                                          Durability durability) {
    if (!isValidNewName(splitLast(path).second)) {
        return failure("Invalid file name", path);
    }
    const auto target = m_mapper.toHost(path);
    if (!target || !isHostFolder(target->parent_path())) {
        return failure("Path not found", path);
    }
    const auto info = host::fileInfo(*target);
    if (info) {
        if (info->isFolder) {
            return failure("A folder of that name exists", path);
        }
        if (host::isReadOnly(info->mode)) {
            return failure("File is read-only", path);
        }
    }
    const int err = host::writeFileAtomic(*target, bytes, durability == Durability::Synced,
                                          info || host::fileInfo(*target, false));
    if (err != 0) {
        return errnoFailure(err, path);
    }
    m_mapper.noteAdded(target->parent_path(), host::textOf(target->filename()));
    return Status::success();
}

std::optional<std::uint64_t> FileSystemService::folderSize(std::string_view path) const {
    const auto folder = m_mapper.toHost(path);
    const auto info = folder ? host::fileInfo(*folder) : std::nullopt;
    if (!info || !info->isFolder) {
        return std::nullopt;
    }
    return host::treeSize(*folder);
}

// The folder's stored names below its drive, each made into a component by
// the given function: the names the mapper found for a text, or the way
// back for a host path.
std::optional<std::string>
FileSystemService::folderText(std::string_view path,
                              std::string (*component)(std::string_view)) const {
    const auto folder = m_mapper.toHost(path);
    if (!folder || !isHostFolder(*folder)) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    char letter = PathMapper::driveLetter(path);
    if (letter != 0) {
        for (const auto& name : folder->lexically_relative(m_mapper.drives().at(letter))) {
            if (!name.empty() && name != ".") {
                names.push_back(windowsName(host::textOf(name)));
            }
        }
    } else {
        const auto windows = m_mapper.toWindows(*folder);
        if (!windows) {
            return std::nullopt;
        }
        letter = (*windows)[0];
        for (std::size_t start = 3; start < windows->size();) {
            const std::size_t end = std::min(windows->find('\\', start), windows->size());
            names.push_back(windows->substr(start, end - start));
            start = end + 1;
        }
    }
    std::string text{letter, ':'};
    for (const std::string& name : names) {
        text += '\\';
        text += component(name);
    }
    if (names.empty()) {
        text += '\\';
    }
    return text;
}

std::optional<std::string> FileSystemService::shortPath(std::string_view path) const {
    return folderText(path, wineShortName);
}

std::optional<std::string> FileSystemService::longPath(std::string_view path) const {
    return folderText(path, [](std::string_view name) { return std::string(name); });
}

} // namespace pellor
