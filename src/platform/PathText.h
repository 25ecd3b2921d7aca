// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Pellor's texts are UTF-8. std::filesystem::path made from a narrow text,
// or turned into one, reads it in the ANSI code page on Windows (and leaves
// the bytes alone on Linux), so every host path made from a text, or read
// back as one, goes through this pair: "Überfall.odf" and "船.odf" stay
// themselves on both hosts.
namespace pellor::host {

#ifdef _WIN32
// A stray byte that is no UTF-8 becomes U+FFFD, a lone surrogate of a name
// the same: Windows names are UTF-16.
std::filesystem::path pathOf(std::string_view utf8);
std::string textOf(const std::filesystem::path& p);
#else
inline std::filesystem::path pathOf(std::string_view utf8) {
    return std::filesystem::path(utf8);
}
inline std::string textOf(const std::filesystem::path& p) {
    return p.string();
}
#endif

} // namespace pellor::host
