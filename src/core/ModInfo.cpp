// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ModInfo.h"

#include "core/Cp1252.h"
#include "core/FileSystemService.h"
#include "core/ModLibrary.h"
#include "core/TextLines.h"

#include <array>
#include <optional>

namespace pellor {
namespace {

constexpr std::string_view NotPresent = "(File 'ModInfo.txt' not found)";

struct Field {
    std::string_view prefix;
    std::string_view missing;
    std::string_view blank;
    std::string ModInfoTexts::*text;
};

// In reading order; the writer's order differs (heading before Other).
constexpr std::array<Field, 5> Fields = {{
    {"Author: ", "(File does not contain author)", "(File does not contain author)",
     &ModInfoTexts::Author},
    {"Description: ", "(File does not contain description)", "(File does not contain description)",
     &ModInfoTexts::Description},
    {"Version: ", "(File does not contain version number)",
     "(File does not contain version number)", &ModInfoTexts::Version},
    {"Other: ", "(File does not contain 'other')", "(File does not contain Other)",
     &ModInfoTexts::Other},
    {"Other Heading: ", "Other: ", "(File does not contain OtherHeading)",
     &ModInfoTexts::OtherHeading},
}};

bool isBlank(std::string_view value) {
    return value.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

ModInfoTexts parseModInfo(std::string_view bytes) {
    // One pass over the lines; each field keeps its last matching line.
    std::array<std::optional<std::string_view>, Fields.size()> last;
    TextLines lines(bytes);
    std::string_view line;
    while (lines.next(line)) {
        for (std::size_t i = 0; i < Fields.size(); ++i) {
            if (line.starts_with(Fields[i].prefix)) {
                last[i] = line.substr(Fields[i].prefix.size());
            }
        }
    }
    ModInfoTexts texts;
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        const Field& field = Fields[i];
        std::string& text = texts.*field.text;
        if (!last[i]) {
            text = field.missing;
        } else if (isBlank(*last[i])) {
            text = field.blank;
        } else {
            text = cp1252ToUtf8(*last[i]);
        }
    }
    return texts;
}

ModInfoTexts modInfoNotPresent() {
    ModInfoTexts texts;
    texts.Author = NotPresent;
    texts.Description = NotPresent;
    texts.Version = NotPresent;
    texts.Other = NotPresent;
    texts.OtherHeading = "Other: ";
    return texts;
}

ModInfoTexts readModInfo(const FileSystemService& fs, std::string_view pellorDirectory,
                         std::string_view modName) {
    const std::string folder = modFolder(pellorDirectory, modName);
    // The listing matches the name in any letter case and leaves out hidden
    // and system files; it gives the name as stored.
    const std::vector<std::string> names =
        fs.listNames(folder + "\\ModInfo.txt", ListMode::FilesOnly);
    if (names.empty()) {
        return modInfoNotPresent();
    }
    const std::optional<std::string> bytes =
        fs.readFile(folder + "\\" + names.front(), ModInfoMaxBytes);
    return parseModInfo(bytes ? std::string_view(*bytes) : std::string_view());
}

Status formatModInfo(std::string_view author, std::string_view description,
                     std::string_view version, std::string_view otherHeading,
                     std::string_view other, std::string& bytes) {
    const std::array<std::pair<std::string_view, std::string_view>, 5> lines = {{
        {"Author: ", author},
        {"Description: ", description},
        {"Version: ", version},
        {"Other Heading: ", otherHeading},
        {"Other: ", other},
    }};
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [prefix, value] = lines[i];
        std::string encoded;
        const Status status = utf8ToCp1252(value, encoded, "ModInfo.txt");
        if (!status) {
            std::string_view name = prefix.substr(0, prefix.size() - 2);
            return Status::failure(std::string(name) + ": " + status.reason());
        }
        if (i > 0) {
            out += "\r\n";
        }
        out += prefix;
        out += encoded;
        out += "\r\n";
    }
    bytes = std::move(out);
    return Status::success();
}

Status writeModInfo(FileSystemService& fs, std::string_view pellorDirectory,
                    std::string_view modName, std::string_view author, std::string_view description,
                    std::string_view version, std::string_view otherHeading,
                    std::string_view other) {
    std::string bytes;
    if (Status status = formatModInfo(author, description, version, otherHeading, other, bytes);
        !status) {
        return status;
    }
    return fs.writeFileAtomic(modFolder(pellorDirectory, modName) + "\\ModInfo.txt", bytes);
}

} // namespace pellor
