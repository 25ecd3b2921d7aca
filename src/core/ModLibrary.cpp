// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ModLibrary.h"

#include "core/FileSystemService.h"
#include "platform/HostNames.h"

namespace pellor {

bool isHiddenName(std::string_view name) {
    return name.starts_with('.');
}

std::string modsFolder(std::string_view pellorDirectory) {
    return std::string(pellorDirectory) + "\\mods";
}

std::string modFolder(std::string_view pellorDirectory, std::string_view modName) {
    // "..", or a name holding "\", would lead out of the mods folder: an
    // empty text maps to no host path, so every operation on it fails.
    if (!nameProblem(modName).empty()) {
        return {};
    }
    return modsFolder(pellorDirectory) + "\\" + std::string(modName);
}

void prepareModsFolder(FileSystemService& fs, std::string_view pellorDirectory) {
    const std::string mods = modsFolder(pellorDirectory);
    if (fs.folderTest(mods).empty()) {
        (void)fs.makeFolder(mods);
    }
    const std::string stored = fs.folderTest(mods);
    if (!stored.empty() && stored != "mods") {
        (void)fs.rename(std::string(pellorDirectory) + "\\" + stored, mods);
    }
}

std::vector<std::string> listMods(const FileSystemService& fs, std::string_view pellorDirectory,
                                  std::vector<std::string>* skipped) {
    std::vector<std::string> mods;
    for (DirEntry& entry :
         fs.list(modsFolder(pellorDirectory) + "\\", ListMode::WithFolders, skipped)) {
        if (entry.isFolder && entry.name != "." && entry.name != "..") {
            mods.push_back(std::move(entry.name));
        }
    }
    return mods;
}

} // namespace pellor
