// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TextEncoding.h"
#include "platform/Status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellor {

class FileSystemService;

// What a ModInfo.txt holds: each field's value as the file has it (its last
// line, UTF-8), none for a field without a line, and the encoding it was
// read in, which the editor writes it back in.
struct ModInfoFile {
    std::optional<std::string> Author;
    std::optional<std::string> Description;
    std::optional<std::string> Version;
    std::optional<std::string> Other;
    std::optional<std::string> OtherHeading;
    TextEncoding encoding = TextEncoding::Cp1252;
    bool operator==(const ModInfoFile&) const = default;
};

// The values of a ModInfo.txt with the given contents, in the encoding
// detectEncoding finds (cp1252, UTF-8 with or without its mark, UTF-16 with
// its mark). The front ends word them (ui/text/ModInfoTexts.h).
ModInfoFile parseModInfoFile(std::string_view bytes);

// The largest ModInfo.txt read: far beyond any real one (a few hundred
// bytes), while a 100 MB file is still read whole. A larger one, like one
// that cannot be read, is taken for an empty file: no values.
inline constexpr std::uint64_t ModInfoMaxBytes = std::uint64_t{128} << 20;

// Reads <pellorDirectory>\mods\<modName>\ModInfo.txt, for the details
// panel: none when the mod has no such file. Never fails.
std::optional<ModInfoFile> readModInfo(const FileSystemService& fs,
                                       std::string_view pellorDirectory, std::string_view modName);
// The same file's values for the editor; without one (or one that cannot be
// read), none and cp1252, as a new file is written.
ModInfoFile readModInfoFile(const FileSystemService& fs, std::string_view pellorDirectory,
                            std::string_view modName);

// The nine CR LF lines the editor writes, in the encoding given. Fails,
// naming the field and the character, when a value holds one that cp1252
// cannot hold. Bytes in cp1252 that would read back as UTF-8 (text such as
// "Ã©") are written as UTF-8 with its mark instead, so that the file reads
// back as the texts written.
Status formatModInfo(std::string_view author, std::string_view description,
                     std::string_view version, std::string_view otherHeading,
                     std::string_view other, std::string& bytes,
                     TextEncoding encoding = TextEncoding::Cp1252);

// Writes the file atomically; on failure the old file stays as it was.
Status writeModInfo(FileSystemService& fs, std::string_view pellorDirectory,
                    std::string_view modName, std::string_view author, std::string_view description,
                    std::string_view version, std::string_view otherHeading, std::string_view other,
                    TextEncoding encoding = TextEncoding::Cp1252);

} // namespace pellor
