// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/Win32Files.h"

#include <cerrno>
#include <optional>
#include <windows.h>

namespace pellor::win32 {

std::wstring toWide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (n <= 0) {
        return {};
    }
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

std::string toUtf8(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        return {};
    }
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring withoutLongPrefix(std::wstring_view text) {
    if (text.starts_with(L"\\\\?\\UNC\\")) {
        return L"\\\\" + std::wstring(text.substr(8));
    }
    if (text.starts_with(L"\\\\?\\")) {
        return std::wstring(text.substr(4));
    }
    return std::wstring(text);
}

std::optional<std::wstring> fullPath(std::wstring_view text) {
    const std::wstring in(text);
    DWORD size = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
    for (int round = 0; size > 0 && round < 4; ++round) {
        std::wstring out(size, L'\0');
        const DWORD n = GetFullPathNameW(in.c_str(), size, out.data(), nullptr);
        if (n == 0) {
            break;
        }
        if (n < size) {
            out.resize(n);
            return out;
        }
        size = n;
    }
    return std::nullopt;
}

std::wstring longPath(const std::filesystem::path& p) {
    const std::wstring& text = p.native();
    if (text.size() < MAX_PATH || text.starts_with(L"\\\\?\\")) {
        return text;
    }
    const bool drive = text.size() >= 3 && text[1] == L':' && (text[2] == L'\\' || text[2] == L'/');
    const bool unc = text.starts_with(L"\\\\") || text.starts_with(L"//");
    if (!drive && !unc) {
        return text; // relative: the call resolves it, within MAX_PATH or not at all
    }
    // The long form takes every component literally, so the path is read
    // first as Win32 reads a plain one.
    const auto full = fullPath(text);
    if (!full) {
        return text;
    }
    return unc ? L"\\\\?\\UNC" + full->substr(1) : L"\\\\?\\" + *full;
}

int errnoFrom(std::uint32_t win32Error) {
    switch (win32Error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_TOO_MANY_LINKS:
        return EMLINK;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return EOPNOTSUPP;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_BAD_PATHNAME:
        return EINVAL;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

int lastErrno() {
    return errnoFrom(GetLastError());
}

std::optional<std::filesystem::path> shortPath(const std::filesystem::path& p) {
    const std::wstring text = longPath(p);
    DWORD size = GetShortPathNameW(text.c_str(), nullptr, 0);
    for (int round = 0; size > 0 && round < 4; ++round) {
        std::wstring out(size, L'\0');
        const DWORD n = GetShortPathNameW(text.c_str(), out.data(), size);
        if (n == 0) {
            break;
        }
        if (n < size) {
            out.resize(n);
            return std::filesystem::path(withoutLongPrefix(out));
        }
        size = n; // the path changed between the calls
    }
    return std::nullopt;
}

std::filesystem::path programFolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int round = 0; round < 6; ++round) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return {};
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(withoutLongPrefix(buffer)).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

} // namespace pellor::win32
