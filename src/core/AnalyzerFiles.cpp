// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AnalyzerFiles.h"

#include "core/FileSystemService.h"
#include "core/GameFolders.h"
#include "core/KnownFolders.h"
#include "platform/CaseFold.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/PathText.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace pellor {

namespace {

Status failure(std::string_view what, std::string_view windowsPath) {
    return Status::failure(std::string(what) + ": " + std::string(windowsPath));
}

std::pair<std::string_view, std::string_view> splitLast(std::string_view text) {
    const std::size_t sep = text.find_last_of("\\/");
    if (sep == std::string_view::npos) {
        return {std::string_view(), text};
    }
    return {text.substr(0, sep), text.substr(sep + 1)};
}

// The stored name of the entry whose Windows text is exactly this name; the
// bytes as they are come first, as the listing keeps them.
std::optional<std::string> storedName(const fs::path& folder, std::string_view name) {
    if (host::fileInfo(folder / host::pathOf(name), false)) {
        return std::string(name);
    }
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string stored = host::textOf(it->path().filename());
        if (windowsName(stored) == name) {
            return stored;
        }
    }
    return std::nullopt;
}

} // namespace

const std::array<std::string, AnalyzerFolderCount>& analyzerFolders() {
    static const std::array<std::string, AnalyzerFolderCount> folders = [] {
        std::array<std::string, AnalyzerFolderCount> list;
        for (std::size_t k = 0; k < AnalyzerFolderCount; ++k) {
            std::string_view entry = gameFolders()[k];
            entry.remove_suffix(1);
            list[k] = std::string(entry);
        }
        list[8] = "bitmaps\\AdmiralsLog\\buttons";
        list[49] = "logs";
        return list;
    }();
    return folders;
}

std::vector<MappedFolder> analyzerFolderSpellings(const FileSystemService& files,
                                                  std::string_view pellorDirectory,
                                                  std::string_view nodePath) {
    // "mods", then the mod's name (which holds no "\"), then the folder.
    const std::size_t modStart = nodePath.find('\\');
    const std::size_t folderStart =
        modStart == std::string_view::npos ? modStart : nodePath.find('\\', modStart + 1);
    const std::string base =
        std::string(pellorDirectory) + "\\" + std::string(nodePath.substr(0, folderStart));
    if (folderStart != std::string_view::npos) {
        const std::string_view folder = nodePath.substr(folderStart + 1);
        const auto& folders = analyzerFolders();
        const auto known = std::find_if(folders.begin(), folders.end(), [folder](const auto& f) {
            return equalsIgnoringCase(f, folder);
        });
        if (known != folders.end()) {
            return knownFolderSpellings(files,
                                        base)[static_cast<std::size_t>(known - folders.begin())];
        }
    }
    const std::string text = folderStart == std::string_view::npos
                                 ? base
                                 : std::string(pellorDirectory) + "\\" + std::string(nodePath);
    const auto host = files.mapper().toHost(text);
    const auto info = host ? host::fileInfo(*host) : std::nullopt;
    if (!info || !info->isFolder) {
        return {};
    }
    return {{text, *host}};
}

std::vector<AnalyzerFile> listAnalyzerFiles(const FileSystemService& files,
                                            const std::vector<MappedFolder>& folders,
                                            std::vector<std::string>* skipped) {
    std::vector<AnalyzerFile> listed;
    std::vector<DirEntry> entries;
    for (const MappedFolder& folder : folders) {
        // A folder that cannot be read lists nothing, as a listing of its path does.
        (void)files.list(folder, "*", ListMode::FilesOnly, entries, skipped);
        for (DirEntry& entry : entries) {
            listed.push_back({std::move(entry.name), folder.text});
        }
    }
    // Each folder's own names are in this order already; the spellings keep
    // theirs among equal names.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const AnalyzerFile& a, const AnalyzerFile& b) {
                         return lessAsWineSorts(a.name, b.name);
                     });
    return listed;
}

std::string nameTakenInFolder(const FileSystemService& files, std::string_view folder,
                              std::string_view name) {
    const auto host = files.mapper().toHost(folder);
    if (!host) {
        return {};
    }
    std::error_code error;
    for (fs::directory_iterator it(*host, error), end; !error && it != end; it.increment(error)) {
        std::string stored = windowsName(host::textOf(it->path().filename()));
        if (equalsIgnoringCase(stored, name)) {
            return stored;
        }
    }
    return {};
}

Status deleteSingleFile(FileSystemService& files, std::string_view path) {
    const auto [folderText, name] = splitLast(path);
    const auto folder = files.mapper().toHost(folderText);
    const auto folderInfo = folder ? host::fileInfo(*folder) : std::nullopt;
    if (!folderInfo || !folderInfo->isFolder) {
        return failure("Path not found", path);
    }
    if (name.empty() || name == "." || name == "..") {
        return failure("File not found", path);
    }
    const auto stored = storedName(*folder, name);
    const fs::path file = *folder / host::pathOf(stored.value_or(std::string(name)));
    const auto info = stored ? host::fileInfo(file) : std::nullopt;
    if (!info) {
        return failure("File not found", path);
    }
    if (!info->isFile) {
        return failure("Not a file", path);
    }
    if (host::isReadOnly(info->mode)) {
        return failure("File is read-only", path);
    }
    if (const int err = host::removeFile(file); err != 0) {
        return failure(std::generic_category().message(err), path);
    }
    files.mapper().noteRemoved(*folder, *stored);
    return Status::success();
}

} // namespace pellor
