// SPDX-License-Identifier: GPL-3.0-or-later
// One copy per user on Windows: the same kind of lock as the directory locks
// (LockFileEx on a file in the user's lock folder), so that a test can name
// its own file and a killed copy never blocks the next.
#include "platform/SingleInstance.h"

#include "platform/DirectoryLock.h"
#include "platform/win32/Win32Files.h"

#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace pellor {

std::filesystem::path SingleInstanceLock::defaultPath() {
    const LockFolder folder = userLockFolder();
    return folder.status ? folder.path / L"pellor.lock" : std::filesystem::path();
}

SingleInstanceLock::SingleInstanceLock(const std::filesystem::path& lockFile)
    : m_lockFile(lockFile) {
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

// The second copy brings the window forward itself (a process the player
// just started may give the foreground away), so the holder has nothing to
// listen on.
bool SingleInstanceLock::takeRequests() {
    return false;
}

namespace {

std::wstring processImage(DWORD processId) {
    std::wstring image;
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)) {
        wchar_t buffer[MAX_PATH * 4];
        DWORD size = static_cast<DWORD>(std::size(buffer));
        if (QueryFullProcessImageNameW(process, 0, buffer, &size)) {
            image.assign(buffer, size);
        }
        CloseHandle(process);
    }
    return image;
}

struct WindowSearch {
    std::wstring image; // this program's file
    DWORD self = 0;
    HWND found = nullptr;
};

// The main window of another process of this very program: visible, owned by
// no other window (the secondary windows are), titled "Pellor".
BOOL CALLBACK findMainWindow(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<WindowSearch*>(data);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == search.self || !IsWindowVisible(window) ||
        GetWindow(window, GW_OWNER) != nullptr) {
        return TRUE;
    }
    wchar_t title[16] = {};
    if (GetWindowTextW(window, title, static_cast<int>(std::size(title))) == 0 ||
        std::wstring(title) != L"Pellor") {
        return TRUE;
    }
    if (CompareStringOrdinal(processImage(processId).c_str(), -1, search.image.c_str(), -1, TRUE) !=
        CSTR_EQUAL) {
        return TRUE;
    }
    search.found = window;
    return FALSE;
}

} // namespace

bool SingleInstanceLock::askHolderToComeForward() const {
    WindowSearch search;
    search.self = GetCurrentProcessId();
    search.image = processImage(search.self);
    if (search.image.empty()) {
        return false;
    }
    EnumWindows(findMainWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found) {
        return false;
    }
    if (IsIconic(search.found)) {
        ShowWindow(search.found, SW_RESTORE);
    }
    // The window's own last active popup (a modal box over it) comes too.
    return SetForegroundWindow(GetLastActivePopup(search.found)) != 0;
}

} // namespace pellor
