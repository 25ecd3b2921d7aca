// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/OdfFields.h"

#include "core/Cp1252.h"
#include "core/FileSystemService.h"
#include "core/TextLines.h"

#include <optional>

namespace pellor {

const std::array<OdfField, OdfFieldCount>& odfFields() {
    static constexpr std::array<OdfField, OdfFieldCount> fields = {{
        {"unitName"},
        {"race"},
        {"buildTime"},
        {"officerCost"},
        {"crewCost"},
        {"dilithiumCost"},
        {"metalCost"},
        {"latinumCost"},
        {"maxHealth"},
        {"shieldRate"},
    }};
    return fields;
}

OdfFieldTexts parseOdfFields(std::string_view bytes) {
    const auto& fields = odfFields();
    std::array<std::optional<std::string_view>, OdfFieldCount> last;
    TextLines lines(bytes);
    std::string_view line;
    while (lines.next(line)) {
        for (std::size_t i = 0; i < OdfFieldCount; ++i) {
            const std::string_view key = fields[i].key;
            // The key line: the key, one blank and "=" at the very start.
            if (line.size() >= key.size() + 2 && line.starts_with(key) && line[key.size()] == ' ' &&
                line[key.size() + 1] == '=') {
                // The value skips one more character, normally the blank after "=".
                const std::size_t skip = key.size() + 3;
                last[i] = line.size() > skip ? line.substr(skip) : std::string_view();
            }
        }
    }
    OdfFieldTexts texts;
    for (std::size_t i = 0; i < OdfFieldCount; ++i) {
        const std::string key(fields[i].key);
        texts[i] = last[i] ? key + " = " + cp1252ToUtf8(*last[i])
                           : key + " = (File does not contain '" + key + "')";
    }
    return texts;
}

OdfFieldTexts readOdfFields(const FileSystemService& fs, std::string_view path) {
    const std::optional<std::string> bytes = fs.readFile(path, OdfMaxBytes);
    return parseOdfFields(bytes ? std::string_view(*bytes) : std::string_view());
}

} // namespace pellor
