// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text/ModInfoTexts.h"

#include <array>
#include <string_view>

namespace pellor {
namespace {

constexpr std::string_view NotPresent = "(File 'ModInfo.txt' not found)";

// What stands for a field without a line, and for one whose value is blank.
struct Field {
    std::string_view missing;
    std::string_view blank;
    // Pointers to members, so that one loop can serve all five fields. A new field needs a row in
    // the table below, or its text stays empty.
    std::string ModInfoTexts::*text;
    std::optional<std::string> ModInfoFile::*value;
};
constexpr std::array<Field, 5> Fields = {{
    {"(File does not contain author)", "(File does not contain author)", &ModInfoTexts::Author,
     &ModInfoFile::Author},
    {"(File does not contain description)", "(File does not contain description)",
     &ModInfoTexts::Description, &ModInfoFile::Description},
    {"(File does not contain version number)", "(File does not contain version number)",
     &ModInfoTexts::Version, &ModInfoFile::Version},
    {"(File does not contain 'other')", "(File does not contain Other)", &ModInfoTexts::Other,
     &ModInfoFile::Other},
    {"Other: ", "(File does not contain OtherHeading)", &ModInfoTexts::OtherHeading,
     &ModInfoFile::OtherHeading},
}};

// Only spaces count as blank, so a lone tab is shown as a value. An empty string is blank too,
// since the search finds nothing in it.
bool isBlank(std::string_view value) {
    return value.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

ModInfoTexts modInfoTexts(const std::optional<ModInfoFile>& file) {
    if (!file) {
        return modInfoNotPresent();
    }
    ModInfoTexts texts;
    for (const Field& field : Fields) {
        const std::optional<std::string>& value = (*file).*field.value;
        std::string& text = texts.*field.text;
        if (!value) {
            text = field.missing;
        } else if (isBlank(*value)) {
            text = field.blank;
        } else {
            // Copied untrimmed: spaces around a value that is not blank stay.
            text = *value;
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
    // The heading keeps its usual text, the same as for a file without a heading line.
    texts.OtherHeading = "Other: ";
    return texts;
}

} // namespace pellor
