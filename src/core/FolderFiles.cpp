// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FolderFiles.h"

namespace pellor {

bool FolderFiles::isHidden(const DirEntry& entry) const {
    return host::isHiddenEntry(m_folder, entry.hostName);
}

std::size_t FolderFiles::visibleCount() const {
    std::size_t count = 0;
    for (const DirEntry& entry : m_entries) {
        if (!isHidden(entry)) {
            ++count;
        }
    }
    return count;
}

} // namespace pellor
