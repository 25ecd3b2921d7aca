// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the Win32 platform files share, and the little the Windows host has
// beyond the platform headers. Paths are the host's own: UTF-16 texts, with
// "\\?\" in front of an absolute path too long for the plain Win32 calls.
// Nothing here includes <windows.h>, so a caller stays free of its macros.
namespace pellor::win32 {

// UTF-8 to UTF-16 and back. A stray byte (or a lone surrogate) becomes
// U+FFFD: Windows names are UTF-16, and Pellor's texts are UTF-8.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

// A path as Win32 reads a plain one (GetFullPathNameW): "/" as "\\", "."
// and ".." resolved, a component's trailing dot and the end's dots and
// blanks dropped; a relative one against the current folder.
std::optional<std::wstring> fullPath(std::wstring_view text);

// The path's text for a Win32 call: "\\?\" (or "\\?\UNC\") in front of an
// absolute path of MAX_PATH characters or more, after it is read as
// fullPath reads it (that form takes every component literally).
std::wstring longPath(const std::filesystem::path& p);
// The path without such a prefix, as a player reads it.
std::wstring withoutLongPrefix(std::wstring_view text);

// The errno value that stands for a Win32 error code, so that callers name
// failures the same on both hosts (ENOENT, EACCES, EEXIST, EXDEV, ...).
int errnoFrom(std::uint32_t win32Error);
// errnoFrom(GetLastError()).
int lastErrno();

// The short (8.3) form of an existing path, as the file system keeps it
// (GetShortPathNameW); empty when the path is not there. A volume without
// short names gives the long names back.
std::optional<std::filesystem::path> shortPath(const std::filesystem::path& p);

// The folder of the running program (the folder of pellor.exe).
std::filesystem::path programFolder();

} // namespace pellor::win32
