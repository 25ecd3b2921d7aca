// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileSystemService.h"
#include "core/GameFolders.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

// Under Wine "odf" and "Odf" are one folder, but a mod packed on Linux can
// hold both side by side, each with files of its own. For each known folder
// (indexed as gameFolders()), every folder under the base that stands for it,
// as a Windows text spelled as stored ("<base>\Odf\Ships") with the host
// path it was found at, in Wine's directory order; a missing folder has none,
// the root entry is the base itself. Walks over a mod take the files of every
// spelling.
using KnownFolderSpellings = std::array<std::vector<MappedFolder>, GameFolderCount>;
KnownFolderSpellings knownFolderSpellings(const FileSystemService& fs, std::string_view base);

} // namespace pellor
