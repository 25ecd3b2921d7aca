// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Status.h"

#include <array>
#include <string>
#include <string_view>

namespace pellor {

class FileSystemService;

// The analyzer's folder tree: the 78 game folders of gameFolders() at the same
// positions, without the trailing "\", as the tree shows them. Two differ in
// letter case from the table ("bitmaps\AdmiralsLog\buttons", "logs"); the
// existence test still uses the table's entry.
inline constexpr std::size_t AnalyzerFolderCount = 78;
const std::array<std::string, AnalyzerFolderCount>& analyzerFolders();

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
