// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileSystemService.h"
#include "platform/HostFiles.h"

#include <cstddef>
#include <vector>

namespace pellor {

// The files of one folder read by name alone, for walks over many names that
// look closely at few of them (the compatibility check, the file counts):
// the entries FileSystemService::list gives for "<folder>\*" with FilesOnly,
// in directory order, hidden and system ones still among them. An entry's
// attribute is read only when isHidden is asked, through the folder's open
// handle and never through a link.
class FolderFiles {
public:
    const std::vector<DirEntry>& entries() const { return m_entries; }
    bool isHidden(const DirEntry& entry) const;
    // The entries a listing shows: one attribute read for each.
    std::size_t visibleCount() const;

private:
    friend class FileSystemService;
    host::Folder m_folder;
    std::vector<DirEntry> m_entries;
};

} // namespace pellor
