// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Numbers.h"

#include "core/FileSystemService.h"
#include "core/FolderFiles.h"
#include "core/KnownFolders.h"

#include <charconv>
#include <clocale>
#include <cmath>

namespace pellor {

double roundTo(double value, std::int16_t places) {
    const double scale = std::pow(10.0, places);
    return std::floor(value * scale + 0.5) / scale;
}

std::string formatNumber(double value, char decimalSeparator) {
    if (value == 0.0) {
        return "0"; // also for -0
    }
    // General format with 15 digits drops trailing zeros, as the shortest
    // form with at most 15 significant digits needs; to_chars ignores the
    // C locale, so the separator is set here.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    for (char& c : text) {
        if (c == '.') {
            c = decimalSeparator;
        } else if (c == 'e') {
            c = 'E';
        }
    }
    return text;
}

char localeDecimalSeparator() {
    const std::lconv* conv = std::localeconv();
    // A separator of more than one byte cannot be given as a char.
    if (conv == nullptr || conv->decimal_point == nullptr || conv->decimal_point[0] == '\0' ||
        conv->decimal_point[1] != '\0') {
        return '.';
    }
    return conv->decimal_point[0];
}

std::string sizeText(std::uint64_t bytes, char decimalSeparator) {
    const double kilobytes = static_cast<double>(bytes) / 1024.0;
    if (kilobytes > 100.0) {
        return formatNumber(roundTo(kilobytes / 1000.0, 2), decimalSeparator) + " MB";
    }
    return formatNumber(roundTo(kilobytes, 2), decimalSeparator) + " KB";
}

std::uint64_t countKnownFiles(const FileSystemService& fs, std::string_view baseFolder) {
    std::uint64_t count = 0;
    FolderFiles files;
    for (const std::vector<MappedFolder>& spellings : knownFolderSpellings(fs, baseFolder)) {
        for (const MappedFolder& folder : spellings) {
            // A folder that cannot be read counts nothing.
            (void)fs.listFiles(folder, files);
            count += files.visibleCount();
        }
    }
    return count;
}

} // namespace pellor
