// SPDX-License-Identifier: GPL-3.0-or-later
// One copy per user on Windows: the same kind of lock as the directory locks
// (LockFileEx on a file in the user's lock folder), so that a test can name
// its own file and a killed copy never blocks the next.
#include "platform/SingleInstance.h"

#include "platform/DirectoryLock.h"
#include "platform/win32/Win32Files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace pellor {

std::filesystem::path SingleInstanceLock::defaultPath() {
    const LockFolder folder = userLockFolder();
    return folder.status ? folder.path / L"pellor.lock" : std::filesystem::path();
}

SingleInstanceLock::SingleInstanceLock(const std::filesystem::path& lockFile) {
    if (lockFile.empty()) {
        m_acquired = true;
        return;
    }
    HANDLE h =
        CreateFileW(win32::longPath(lockFile).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        m_acquired = true; // no lock file: nothing keeps the program from running
        return;
    }
    m_fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (m_fd < 0) {
        CloseHandle(h);
        m_acquired = true;
        return;
    }
    OVERLAPPED at{};
    m_acquired =
        LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (m_fd >= 0) {
        _close(m_fd);
    }
}

} // namespace pellor
