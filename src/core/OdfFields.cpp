// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/OdfFields.h"

#include "core/Cp1252.h"
#include "core/FileSystemService.h"
#include "core/TextLines.h"

#include <optional>

namespace pellor {

OdfFieldValues parseOdfFields(std::string_view bytes) {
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
    OdfFieldValues values;
    for (std::size_t i = 0; i < OdfFieldCount; ++i) {
        if (last[i]) {
            values[i] = cp1252ToUtf8(*last[i]);
        }
    }
    return values;
}

OdfFieldValues readOdfFields(const FileSystemService& fs, std::string_view path) {
    const std::optional<std::string> bytes = fs.readFile(path, OdfMaxBytes);
    return parseOdfFields(bytes ? std::string_view(*bytes) : std::string_view());
}

} // namespace pellor
