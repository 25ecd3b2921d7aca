// SPDX-License-Identifier: GPL-3.0-or-later
// The path mapper on Windows: a Windows text is already a host path. Letter
// case, short names and drive letters are the file system's own business, so
// a text is only checked and, when too long for the plain Win32 calls, given
// the "\\?\" form.
#include "platform/PathMapper.h"

#include "platform/win32/Win32Files.h"

#include <algorithm>
#include <windows.h>

namespace pellor {

namespace {

// A drive ("C:\...") or a UNC share ("\\server\share\..."), the only texts
// that name one place whatever the current folder is.
bool isAbsoluteText(std::string_view text) {
    if (PathMapper::driveLetter(text) != 0) {
        return text.size() == 2 || text[2] == '\\' || text[2] == '/';
    }
    return text.size() > 2 && (text[0] == '\\' || text[0] == '/') &&
           (text[1] == '\\' || text[1] == '/');
}

} // namespace

PathMapper::PathMapper(std::filesystem::path prefix) : m_prefix(std::move(prefix)) {
    const DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((mask & (1u << i)) != 0) {
            const char letter = static_cast<char>('A' + i);
            m_drives[letter] =
                std::filesystem::path(std::wstring{static_cast<wchar_t>(L'A' + i), L':', L'\\'});
        }
    }
}

std::filesystem::path PathMapper::defaultPrefix() {
    return {}; // no prefix: the host is Windows itself
}

std::optional<std::filesystem::path> PathMapper::toHost(std::string_view text) const {
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    if (text.starts_with("\\\\?\\")) {
        // Taken literally, as Win32 takes it: no component is resolved, and
        // one that no file can have names nothing.
        const std::string_view rest = text.substr(4);
        std::size_t pos = 0;
        while (pos <= rest.size()) {
            const std::size_t end = std::min(rest.find('\\', pos), rest.size());
            const std::string_view part = rest.substr(pos, end - pos);
            if (part == "." || part == "..") {
                return std::nullopt;
            }
            pos = end + 1;
        }
        return std::filesystem::path(win32::toWide(text));
    }
    if (text.starts_with("\\\\.\\") && driveLetter(text.substr(4)) != 0) {
        text.remove_prefix(4); // the device form of a drive path is the path
    }
    if (!isAbsoluteText(text)) {
        return std::nullopt;
    }
    std::wstring host = win32::toWide(text);
    if (host.size() == 2) {
        host += L'\\'; // "C:" alone is the drive's current folder; the root is meant
    }
    // Read as Win32 reads it ("/" and "\\", "." and "..", trailing dots and
    // blanks), so that a long path given the "\\?\\" form means the same.
    auto full = win32::fullPath(host);
    if (!full) {
        return std::nullopt;
    }
    // A folder's text ends with "\\" ("odf\\ships\\"); its path does not, as on
    // Linux, so that its last component is its own name. A drive's root keeps it.
    if (full->size() > 3 && full->back() == L'\\') {
        full->pop_back();
    }
    return std::filesystem::path(win32::longPath(std::filesystem::path(*full)));
}

std::optional<std::filesystem::path> PathMapper::toHost(std::string_view text,
                                                        std::optional<host::FileInfo>& last) const {
    auto host = toHost(text);
    last = host ? host::fileInfo(*host, false) : std::nullopt;
    return host;
}

std::optional<std::filesystem::path> PathMapper::toHostBelow(const std::filesystem::path& folder,
                                                             std::string_view relative) const {
    if (climbsOut(relative)) {
        return std::nullopt;
    }
    // Win32 reads the whole path in one call: nothing to save by starting
    // from the folder, so the text is mapped as a whole.
    const auto text = toWindows(folder);
    if (!text) {
        return std::nullopt;
    }
    std::string joined = *text;
    if (joined.empty() || joined.back() != '\\') {
        joined += '\\';
    }
    return toHost(joined + std::string(relative));
}

std::optional<std::string> PathMapper::toWindows(const std::filesystem::path& host) const {
    std::wstring text = win32::withoutLongPrefix(host.native());
    for (wchar_t& c : text) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    std::string out = win32::toUtf8(text);
    if (!isAbsoluteText(out)) {
        return std::nullopt;
    }
    if (driveLetter(out) != 0) {
        out[0] = driveLetter(out);
    }
    return out;
}

// A listing by a short name is the file system's to answer, by the short
// names it keeps; Wine's hash is no name of them.
bool PathMapper::isShortNameOf(std::string_view, std::string_view) {
    return false;
}

// The file system matches letter case itself; there is no index to keep.
void PathMapper::noteAdded(const std::filesystem::path&, std::string_view) const {
}
void PathMapper::noteRemoved(const std::filesystem::path&, std::string_view) const {
}
void PathMapper::forgetTree(const std::filesystem::path&) const {
}

} // namespace pellor
