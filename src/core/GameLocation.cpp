// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GameLocation.h"

#include "core/FileSystemService.h"
#include "core/ModLibrary.h"
#include "platform/HostFiles.h"
#include "platform/PathMapper.h"
#include "platform/Registry.h"

#include <string>

namespace pellor {

namespace {

// Wine's registry of a large prefix runs to a few megabytes.
constexpr std::uint64_t MaxRegistryFile = 64ull * 1024 * 1024;

} // namespace

std::filesystem::path gameFolderIn(const std::filesystem::path& prefix) {
    // Read here rather than through readRegistryString: a prefix found by
    // discovery is anybody's folder, and its system.reg must be a regular
    // file within a bound, never a pipe that would block the read.
    std::string installPath;
    if (const auto text = host::readFile(prefix / "system.reg", MaxRegistryFile)) {
        installPath = readRegString(*text, GameRegistryKey, GameRegistryValue, "");
    }
    const FileSystemService fs{PathMapper(prefix)};
    for (const std::string_view text : {std::string_view(installPath), DefaultGameDirectory}) {
        if (text.empty() || fs.folderTest(text).empty()) {
            continue;
        }
        if (const auto host = fs.mapper().toHost(text)) {
            return *host;
        }
    }
    return {};
}

std::string gameDirectoryText(const FileSystemService& fs, std::string text) {
    const std::size_t last = text.find_last_not_of(". ");
    if (last == std::string::npos || last + 1 == text.size() || text[last] == '\\' ||
        text[last] == ':') {
        return text;
    }
    const std::size_t cut = text.find_last_of('\\');
    const std::string_view name = std::string_view(text).substr(cut == std::string::npos ? 0 : cut + 1);
    if (fs.folderTest(text) == name) {
        return text;
    }
    text.erase(last + 1);
    return text;
}

} // namespace pellor
