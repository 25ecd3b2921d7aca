// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellor {

class FileSystemService;

inline constexpr std::size_t OdfFieldCount = 10;
using OdfFieldTexts = std::array<std::string, OdfFieldCount>;

// The ten keys the statistics are read from, in the analyzer's label order:
// unitName, race, buildTime ...
struct OdfField {
    std::string_view key;
};
const std::array<OdfField, OdfFieldCount>& odfFields();

// The ten label texts for an ODF file's contents (cp1252 bytes, UTF-8 out).
OdfFieldTexts parseOdfFields(std::string_view bytes);
// The largest unit file read; the game's own are a few KB.
inline constexpr std::uint64_t OdfMaxBytes = std::uint64_t{16} << 20;

// Reads the file at a Windows text or host path; an unreadable or larger
// file gives the ten absent texts.
OdfFieldTexts readOdfFields(const FileSystemService& fs, std::string_view path);

} // namespace pellor
