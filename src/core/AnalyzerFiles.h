// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileSystemService.h"
#include "platform/Status.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

// The analyzer's folder tree: the 78 game folders of gameFolders() at the same
// positions, without the trailing "\", as the tree shows them. Two differ in
// letter case from the table ("bitmaps\AdmiralsLog\buttons", "logs"); the
// existence test still uses the table's entry.
inline constexpr std::size_t AnalyzerFolderCount = 78;
const std::array<std::string, AnalyzerFolderCount>& analyzerFolders();

// The folders a node of the tree stands for, by its path of node texts
// ("mods", "mods\<mod>", "mods\<mod>\odf\ships") below the program
// directory: a known folder of a mod in every spelling the mod holds
// ("odf\ships", "Odf\Ships"), in Wine's order, as an install walks them; the
// mods folder and a mod's own folder as they are. None when it is not there.
std::vector<MappedFolder> analyzerFolderSpellings(const FileSystemService& fs,
                                                  std::string_view pellorDirectory,
                                                  std::string_view nodePath);

// A file of the list: its name and the Windows text of the folder it is in.
struct AnalyzerFile {
    std::string name;
    std::string folder;
};
// The files of those folders together, in Wine's order of their names; a
// name two spellings hold is two files, each listed. skipped gets the
// reason of each name not listed.
std::vector<AnalyzerFile> listAnalyzerFiles(const FileSystemService& fs,
                                            const std::vector<MappedFolder>& folders,
                                            std::vector<std::string>* skipped = nullptr);

// The name, as its Windows text, of any entry of the folder (file or folder,
// hidden ones included) that equals this one without regard to letter case; empty
// when there is none or the folder cannot be read. A paste must never land
// on such a name.
std::string nameTakenInFolder(const FileSystemService& fs, std::string_view folder,
                              std::string_view name);

// Deletes exactly the file at this path, never another one whose name matches
// it as a pattern or differs only in letter case. A read-only file fails.
Status deleteSingleFile(FileSystemService& fs, std::string_view path);

} // namespace pellor
