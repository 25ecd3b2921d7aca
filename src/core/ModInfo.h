// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Status.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pellor {

class FileSystemService;

// The five display texts of a mod, as read from its ModInfo.txt (UTF-8).
struct ModInfoTexts {
    std::string Author;
    std::string Description;
    std::string Version;
    std::string Other;
    std::string OtherHeading;
    bool operator==(const ModInfoTexts&) const = default;
};

// The texts for a ModInfo.txt with the given contents (cp1252 bytes); with
// no contents at all (no file), the not-present texts.
ModInfoTexts parseModInfo(std::string_view bytes);
ModInfoTexts modInfoNotPresent();

// The largest ModInfo.txt read: far beyond any real one (a few hundred
// bytes), while a 100 MB file is still read whole. A larger one, like one
// that cannot be read, gives the missing texts.
inline constexpr std::uint64_t ModInfoMaxBytes = std::uint64_t{128} << 20;

// Reads <pellorDirectory>\mods\<modName>\ModInfo.txt. Never fails.
ModInfoTexts readModInfo(const FileSystemService& fs, std::string_view pellorDirectory,
                         std::string_view modName);

// The nine CR LF lines the editor writes, in cp1252. Fails, naming the
// character, when a value holds one that cp1252 cannot hold.
Status formatModInfo(std::string_view author, std::string_view description,
                     std::string_view version, std::string_view otherHeading,
                     std::string_view other, std::string& bytes);

// Writes the file atomically; on failure the old file stays as it was.
Status writeModInfo(FileSystemService& fs, std::string_view pellorDirectory,
                    std::string_view modName, std::string_view author, std::string_view description,
                    std::string_view version, std::string_view otherHeading,
                    std::string_view other);

} // namespace pellor
