// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellor {

double roundTo(double value, std::int16_t places);

// Shortest decimal form with at most 15 significant digits, no thousands
// separator, the given decimal separator.
std::string formatNumber(double value, char decimalSeparator);
// The user's decimal separator (from the C library's current locale).
char localeDecimalSeparator();

// "100 KB", "0.1 MB", "0.01 KB", ... for a folder of this many bytes.
std::string sizeText(std::uint64_t bytes, char decimalSeparator);

class FileSystemService;
// Files directly in the 79 known folders of a mod (or the game) folder, in
// every spelling of each (see knownFolderSpellings).
std::uint64_t countKnownFiles(const FileSystemService& fs, std::string_view baseFolder);

} // namespace pellor
