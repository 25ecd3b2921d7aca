// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/KnownFolders.h"

#include "core/FileSystemService.h"
#include "platform/CaseFold.h"
#include "platform/HostFiles.h"
#include "platform/PathText.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace pellor {
namespace {

// The names of the folders directly in a host folder, hidden ones too: a
// hidden folder still holds what a path through it names. Read by name and
// type alone: a known folder's parent can hold thousands of files.
std::vector<std::string> subfolders(const fs::path& folder, bool& readable) {
    std::vector<std::string> names;
    int error = 0;
    const host::Folder open = host::Folder::open(folder, true, &error);
    std::vector<host::ListedEntry> entries;
    readable = open && host::listEntries(open, entries) == 0;
    for (host::ListedEntry& entry : entries) {
        if (entry.isFolder) {
            names.push_back(std::move(entry.name));
        }
    }
    std::sort(names.begin(), names.end(), lessAsWineSorts);
    return names;
}

} // namespace

KnownFolderSpellings knownFolderSpellings(const FileSystemService& fs, std::string_view base) {
    KnownFolderSpellings spellings;
    const auto root = fs.mapper().toHost(base);
    std::error_code error;
    if (!root || !fs::is_directory(*root, error)) {
        return spellings;
    }
    // Each folder is read once, however many known folders lie below it.
    struct Read {
        bool readable = true;
        std::vector<std::string> names;
    };
    std::map<fs::path, Read> read;
    const auto matching = [&read](const fs::path& folder, std::string_view component) {
        auto [it, inserted] = read.try_emplace(folder);
        if (inserted) {
            it->second.names = subfolders(folder, it->second.readable);
        }
        std::vector<std::string> names;
        if (!it->second.readable) {
            // A folder that may be passed but not read still lets its exact
            // names through, as a path does.
            std::error_code e;
            if (fs::is_directory(folder / host::pathOf(component), e)) {
                names.emplace_back(component);
            }
            return names;
        }
        for (const std::string& name : it->second.names) {
            if (equalsIgnoringCase(name, component)) {
                names.push_back(name);
            }
        }
        return names;
    };
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        std::vector<MappedFolder> level{{std::string(base), *root}};
        std::string_view rest = gameFolders()[i];
        while (!rest.empty() && !level.empty()) {
            const std::size_t sep = rest.find('\\');
            const std::string_view component = rest.substr(0, sep);
            rest.remove_prefix(sep == std::string_view::npos ? rest.size() : sep + 1);
            std::vector<MappedFolder> next;
            for (const MappedFolder& folder : level) {
                for (const std::string& name : matching(folder.host, component)) {
                    next.push_back({folder.text + "\\" + name, folder.host / host::pathOf(name)});
                }
            }
            level = std::move(next);
        }
        spellings[i] = std::move(level);
    }
    return spellings;
}

} // namespace pellor
