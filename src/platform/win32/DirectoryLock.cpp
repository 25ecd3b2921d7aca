// SPDX-License-Identifier: GPL-3.0-or-later
// Directory locks on Windows, found from the directory itself: the lock of a
// directory is a named pipe of one instance, named by the directory's volume
// serial number and file index, so every spelling of the directory (letter
// case, a trailing separator, a junction) names one lock, the environment
// does not count, and nothing is written into the directory. Windows closes
// the pipe, and frees its name, when the holder's process ends, however it
// ends. The holder's note is a hidden file that Windows deletes when its
// handle closes, so a killed holder leaves none behind.
#include "platform/DirectoryLockFiles.h"
#include "platform/win32/Win32Files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace pellor {
namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::filesystem::path environmentFolder(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    if (!value || !*value) {
        return {};
    }
    std::filesystem::path p(value);
    return p.is_absolute() ? p : std::filesystem::path();
}

std::string errorText(int error) {
    return std::strerror(error);
}

// FNV-1a: stable across builds, so that every Pellor names a lock alike.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// A note is a plain file: a folder or a link in its place is left alone.
bool plainFile(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

} // namespace

namespace lockfiles {

// A folder of the user's own: made when missing, refused when it is a link
// (a junction could lead the lock files anywhere).
Status ownFolder(const std::filesystem::path& folder) {
    const std::wstring text = win32::longPath(folder);
    if (!CreateDirectoryW(text.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return Status::failure(errorText(win32::lastErrno()) + ": " +
                               win32::toUtf8(folder.native()));
    }
    const DWORD a = GetFileAttributesW(text.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return Status::failure("the lock folder is not the user's own: " +
                               win32::toUtf8(folder.native()));
    }
    return Status::success();
}

std::vector<std::filesystem::path> candidateFolders() {
    std::vector<std::filesystem::path> candidates;
    if (auto local = environmentFolder(L"LOCALAPPDATA"); !local.empty()) {
        candidates.push_back(local / L"Pellor");
    }
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (!ec) {
        candidates.push_back(tmp / L"Pellor");
    }
    return candidates;
}

// Asks only for the directory's attributes: no right to write into it, or
// even to list it, is needed.
Directory openDirectory(const std::filesystem::path& directory) {
    Directory d;
    d.path = directory;
    HANDLE h = CreateFileW(win32::longPath(directory).c_str(), FILE_READ_ATTRIBUTES, ShareAll,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        d.error = win32::lastErrno();
        return d;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        d.error = win32::lastErrno();
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        d.error = ENOTDIR;
    } else if (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0) {
        // A file system without file indices (some network shares): the
        // full path with its links resolved, in upper case.
        std::wstring path(32768, L'\0');
        const DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                                  FILE_NAME_NORMALIZED);
        if (n == 0 || n >= path.size()) {
            d.error = n == 0 ? win32::lastErrno() : ENAMETOOLONG;
        } else {
            path.resize(n);
            CharUpperBuffW(path.data(), n);
            // A pipe's name holds no backslash: the path's hash stands for it.
            std::array<char, 32> key{};
            std::snprintf(key.data(), key.size(), "path-%016llx",
                          static_cast<unsigned long long>(fnv1a(win32::toUtf8(path))));
            d.key = key.data();
        }
    } else {
        std::array<char, 32> key{};
        std::snprintf(key.data(), key.size(), "%08lx-%08lx%08lx",
                      static_cast<unsigned long>(info.dwVolumeSerialNumber),
                      static_cast<unsigned long>(info.nFileIndexHigh),
                      static_cast<unsigned long>(info.nFileIndexLow));
        d.key = key.data();
    }
    CloseHandle(h);
    return d;
}

int tryLock(Directory& directory) {
    const std::wstring name = L"\\\\.\\pipe\\pellor-lock-" + win32::toWide(directory.key);
    HANDLE h = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 0, 0,
                                nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // The first instance is another process's: its lock is held.
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY ||
                       error == ERROR_ALREADY_EXISTS
                   ? EWOULDBLOCK
                   : win32::errnoFrom(error);
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return EMFILE;
    }
    directory.fd = fd;
    return 0;
}

void close(int fd) {
    if (fd >= 0) {
        _close(fd); // closing the pipe frees its name
    }
}

int writeNote(const std::filesystem::path& file, std::string_view activity) {
    const std::wstring text = win32::longPath(file);
    const DWORD a = GetFileAttributesW(text.c_str());
    if (a != INVALID_FILE_ATTRIBUTES &&
        (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return -1;
    }
    HANDLE h = CreateFileW(
        text.c_str(), GENERIC_WRITE | DELETE, ShareAll, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return -1;
    }
    if (!plainFile(h)) {
        CloseHandle(h);
        return -1;
    }
    DWORD written = 0;
    if (SetEndOfFile(h)) {
        (void)WriteFile(h, activity.data(), static_cast<DWORD>(activity.size()), &written, nullptr);
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
    }
    return fd;
}

void removeNote(const std::filesystem::path& /*file*/, int fd) {
    _close(fd); // opened to be deleted when it closes
}

std::string readNote(const std::filesystem::path& file) {
    HANDLE h = CreateFileW(win32::longPath(file).c_str(), GENERIC_READ, ShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::array<char, 4096> buffer{};
    DWORD got = 0;
    const bool read = plainFile(h) &&
                      ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
    CloseHandle(h);
    if (!read) {
        return {};
    }
    std::string text(buffer.data(), got);
    text.resize(std::min(text.find('\n'), text.size()));
    return text;
}

std::string pathText(const std::filesystem::path& file) {
    return win32::toUtf8(file.native());
}

} // namespace lockfiles
} // namespace pellor
