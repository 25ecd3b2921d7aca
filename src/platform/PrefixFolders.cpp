// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrefixFolders.h"

#include <system_error>

namespace pellor {

// Climbs by text alone, without resolving links: /p/drive_c/game is tried first, then /p/drive_c,
// then /p, which is returned if /p/drive_c is a folder.
std::filesystem::path prefixAtOrAbove(const std::filesystem::path& folder) {
    if (!folder.is_absolute()) {
        return {};
    }
    std::error_code error;
    for (std::filesystem::path at = folder.lexically_normal(); !at.empty(); at = at.parent_path()) {
        if (!at.has_filename() && at != at.root_path()) {
            at = at.parent_path(); // "dir/" names dir
        }
        // With the error code, a folder that can't be read counts as no match instead of throwing,
        // and the climb goes on.
        if (std::filesystem::is_directory(at / "drive_c", error)) {
            return at;
        }
        // The root is its own parent, so without this stop the loop would never end.
        if (at == at.root_path()) {
            break;
        }
    }
    return {};
}

bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    // Equal texts match even when neither folder exists; a failed disk comparison gives false.
    return a.lexically_normal() == b.lexically_normal() || std::filesystem::equivalent(a, b, error);
}

// The result points into `found`, so it lasts only as long as that vector stays unchanged.
const FoundPrefix* foundPrefixOf(const std::vector<FoundPrefix>& found,
                                 const std::filesystem::path& prefix) {
    for (const FoundPrefix& f : found) {
        if (sameFolder(f.prefix, prefix)) {
            return &f;
        }
    }
    return nullptr;
}

} // namespace pellor
