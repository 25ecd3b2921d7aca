#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pellor {

class FileSystemService;

inline constexpr std::size_t OdfFieldCount = 10;
using OdfFieldTexts = std::array<std::string, OdfFieldCount>;

struct OdfField {
    std::string_view label; // lblOdfUnitName ...
    std::string_view designCaption;
    std::string_view key; // unitName, race, buildTime ...
    std::string_view toolTip;
};
const std::array<OdfField, OdfFieldCount>& odfFields();

// The ten label texts for an ODF file's contents (cp1252 bytes, UTF-8 out).
OdfFieldTexts parseOdfFields(std::string_view bytes);
// Reads the file at a Windows text or host path; an unreadable file gives
// the ten absent texts.
OdfFieldTexts ReadOdfFields(const FileSystemService& fs, std::string_view path);

} // namespace pellor
