// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellor {

class FileSystemService;

inline constexpr std::size_t OdfFieldCount = 10;

// The ten keys the statistics are read from, in the analyzer's label order:
// unitName, race, buildTime ...
struct OdfField {
    std::string_view key;
};
// Inline, so that the front ends' words for the fields need none of core's code.
inline const std::array<OdfField, OdfFieldCount>& odfFields() {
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

// Each field's value in an ODF file's contents (cp1252 bytes, UTF-8 out):
// that of the key's last line, none for a key without one. The front ends
// word them (ui/text/OdfTexts.h).
using OdfFieldValues = std::array<std::optional<std::string>, OdfFieldCount>;
OdfFieldValues parseOdfFields(std::string_view bytes);
// The largest unit file read; the game's own are a few KB.
inline constexpr std::uint64_t OdfMaxBytes = std::uint64_t{16} << 20;

// Reads the file at a Windows text or host path; an unreadable or larger
// file gives no value at all.
OdfFieldValues readOdfFields(const FileSystemService& fs, std::string_view path);

} // namespace pellor
