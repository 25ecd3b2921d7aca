// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ModInfo.h"

#include "core/Cp1252.h"
#include "core/FileSystemService.h"
#include "core/ModLibrary.h"
#include "core/TextLines.h"

#include <array>
#include <optional>
#include <vector>

namespace pellor {
namespace {

// The lines the fields are read from, in reading order; the writer's order
// differs (heading before Other).
struct Field {
    std::string_view prefix;
    std::optional<std::string> ModInfoFile::*value;
};
constexpr std::array<Field, 5> Fields = {{
    {"Author: ", &ModInfoFile::Author},
    {"Description: ", &ModInfoFile::Description},
    {"Version: ", &ModInfoFile::Version},
    {"Other: ", &ModInfoFile::Other},
    {"Other Heading: ", &ModInfoFile::OtherHeading},
}};

} // namespace

ModInfoFile parseModInfoFile(std::string_view bytes) {
    ModInfoFile file;
    file.encoding = detectEncoding(bytes);
    // cp1252 and unmarked UTF-8 are read where they lie, the cp1252 values
    // converted one by one: a file of 100 MB is not copied for a few lines.
    std::string decoded;
    std::string_view text = bytes;
    if (file.encoding != TextEncoding::Cp1252 && file.encoding != TextEncoding::Utf8) {
        decoded = decodeText(bytes, file.encoding);
        text = decoded;
    }
    // One pass over the lines; each field keeps its last matching line.
    std::array<std::optional<std::string_view>, Fields.size()> last;
    TextLines lines(text);
    std::string_view line;
    while (lines.next(line)) {
        for (std::size_t i = 0; i < Fields.size(); ++i) {
            if (line.starts_with(Fields[i].prefix)) {
                last[i] = line.substr(Fields[i].prefix.size());
            }
        }
    }
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        if (last[i]) {
            file.*Fields[i].value = file.encoding == TextEncoding::Cp1252 ? cp1252ToUtf8(*last[i])
                                                                          : std::string(*last[i]);
        }
    }
    return file;
}

namespace {

// The stored name of the mod's ModInfo.txt: the listing matches the name in
// any letter case and leaves out hidden and system files.
std::optional<std::string> modInfoPath(const FileSystemService& fs,
                                       std::string_view pellorDirectory, std::string_view modName) {
    const std::string folder = modFolder(pellorDirectory, modName);
    const std::vector<std::string> names =
        fs.listNames(folder + "\\ModInfo.txt", ListMode::FilesOnly);
    if (names.empty()) {
        return std::nullopt;
    }
    return folder + "\\" + names.front();
}

} // namespace

std::optional<ModInfoFile> readModInfo(const FileSystemService& fs,
                                       std::string_view pellorDirectory, std::string_view modName) {
    const auto path = modInfoPath(fs, pellorDirectory, modName);
    if (!path) {
        return std::nullopt;
    }
    const std::optional<std::string> bytes = fs.readFile(*path, ModInfoMaxBytes);
    return bytes ? parseModInfoFile(*bytes) : ModInfoFile{};
}

ModInfoFile readModInfoFile(const FileSystemService& fs, std::string_view pellorDirectory,
                            std::string_view modName) {
    return readModInfo(fs, pellorDirectory, modName).value_or(ModInfoFile{});
}

Status formatModInfo(std::string_view author, std::string_view description,
                     std::string_view version, std::string_view otherHeading,
                     std::string_view other, std::string& bytes, TextEncoding encoding) {
    const std::array<std::pair<std::string_view, std::string_view>, 5> lines = {{
        {"Author: ", author},
        {"Description: ", description},
        {"Version: ", version},
        {"Other Heading: ", otherHeading},
        {"Other: ", other},
    }};
    // The lines in UTF-8, each value checked on its own so that a failure
    // names its field.
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [prefix, value] = lines[i];
        std::string encoded;
        const Status status = encodeText(
            value, encoding == TextEncoding::Cp1252 ? TextEncoding::Cp1252 : TextEncoding::Utf8,
            encoded, "ModInfo.txt");
        if (!status) {
            std::string_view name = prefix.substr(0, prefix.size() - 2);
            return Status::failure(std::string(name) + ": " + status.reason());
        }
        if (i > 0) {
            text += "\r\n";
        }
        text += prefix;
        text += value;
        text += "\r\n";
    }
    std::string out;
    if (Status status = encodeText(text, encoding, out, "ModInfo.txt"); !status) {
        return status;
    }
    if (encoding == TextEncoding::Cp1252 && detectEncoding(out) != TextEncoding::Cp1252) {
        if (Status status = encodeText(text, TextEncoding::Utf8WithMark, out, "ModInfo.txt");
            !status) {
            return status;
        }
    }
    bytes = std::move(out);
    return Status::success();
}

Status writeModInfo(FileSystemService& fs, std::string_view pellorDirectory,
                    std::string_view modName, std::string_view author, std::string_view description,
                    std::string_view version, std::string_view otherHeading, std::string_view other,
                    TextEncoding encoding) {
    std::string bytes;
    if (Status status =
            formatModInfo(author, description, version, otherHeading, other, bytes, encoding);
        !status) {
        return status;
    }
    return fs.writeFileAtomic(modFolder(pellorDirectory, modName) + "\\ModInfo.txt", bytes);
}

} // namespace pellor
