// SPDX-License-Identifier: GPL-3.0-or-later
// Directory locks on Windows: LockFileEx on one lock file per directory in
// the user's own local application data. The lock is a byte far past the
// end of what the holder writes, so that the one turned away can still read
// what the holder is doing; Windows releases it when the holder's process
// ends, however it ends.
#include "platform/DirectoryLockFiles.h"
#include "platform/win32/Win32Files.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace pellor {
namespace {

// Where the lock byte lies: far past any text the holder writes.
constexpr DWORD LockOffsetHigh = 0x7FFFFFFF;

HANDLE osHandle(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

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

int tryLock(int fd) {
    OVERLAPPED at{};
    at.OffsetHigh = LockOffsetHigh;
    if (LockFileEx(osHandle(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at)) {
        return 0;
    }
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK
                                                                      : win32::errnoFrom(error);
}

std::string holderActivity(int fd) {
    std::array<char, 512> buffer{};
    OVERLAPPED at{};
    DWORD got = 0;
    if (!ReadFile(osHandle(fd), buffer.data(), static_cast<DWORD>(buffer.size()), &got, &at) ||
        got == 0) {
        return {};
    }
    std::string text(buffer.data(), got);
    text.resize(std::min(text.find('\n'), text.size()));
    return text;
}

void clear(int fd) {
    LARGE_INTEGER start{};
    SetFilePointerEx(osHandle(fd), start, nullptr, FILE_BEGIN);
    SetEndOfFile(osHandle(fd));
}

int open(const std::filesystem::path& file) {
    HANDLE h =
        CreateFileW(win32::longPath(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = win32::lastErrno();
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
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

// Letter case means nothing in a Windows path, so the key is the full
// path in upper case: "C:\Games" and "c:\games\" share one lock.
std::string keyText(const std::filesystem::path& directory) {
    std::wstring text = win32::withoutLongPrefix(directory.native());
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) {
        text.pop_back();
    }
    if (!text.empty()) {
        CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    }
    return win32::toUtf8(text);
}

std::string pathText(const std::filesystem::path& file) {
    return win32::toUtf8(file.native());
}

void writeActivity(int fd, std::string_view activity) {
    clear(fd);
    DWORD written = 0;
    OVERLAPPED at{};
    (void)WriteFile(osHandle(fd), activity.data(), static_cast<DWORD>(activity.size()), &written,
                    &at);
}

void close(int fd) {
    _close(fd); // closing the handle releases its lock
}

} // namespace lockfiles
} // namespace pellor
