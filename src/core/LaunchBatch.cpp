// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LaunchBatch.h"

namespace pellor {

std::string launchBatchText(const FileSystemService& files, std::string_view gameDirectory) {
    const PathMapper& mapper = files.mapper();
    const auto folder = mapper.toHost(gameDirectory);
    std::string change;
    // Wine's short names are not unique: the short path is resolved as Wine
    // resolves it, and used only when it leads to this very folder.
    if (const auto shortPath = files.shortPath(gameDirectory);
        shortPath && folder && mapper.toHost(*shortPath) == folder) {
        change = "CD " + *shortPath;
    } else {
        change =
            "CD /D \"" + files.longPath(gameDirectory).value_or(std::string(gameDirectory)) + "\"";
    }
    return "@Echo Off\r\n" + change + "\r\nArmada2.exe\r\n";
}

} // namespace pellor
