// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the game's program: it writes the folder it was started in
// and its own file name to "launched.txt" in the folder named by the
// environment variable PELLOR_LAUNCH_LOG (a Windows path), then ends.
#include <windows.h>

#include <wchar.h>

int wmain(void) {
    wchar_t folder[32768];
    wchar_t self[32768];
    wchar_t logPath[32768];
    const DWORD f = GetCurrentDirectoryW(32768, folder);
    const DWORD s = GetModuleFileNameW(NULL, self, 32768);
    const DWORD l = GetEnvironmentVariableW(L"PELLOR_LAUNCH_LOG", logPath, 32000);
    if (f == 0 || s == 0 || l == 0 || l >= 32000) {
        return 1;
    }
    wcscat(logPath, L"\\launched.txt");
    HANDLE h = CreateFileW(logPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           NULL);
    if (h == INVALID_HANDLE_VALUE) {
        return 1;
    }
    char text[4 * 65536 + 8];
    int n = WideCharToMultiByte(CP_UTF8, 0, folder, (int)f, text, 4 * 32768, NULL, NULL);
    text[n++] = '\n';
    n += WideCharToMultiByte(CP_UTF8, 0, self, (int)s, text + n, 4 * 32768, NULL, NULL);
    text[n++] = '\n';
    DWORD written = 0;
    WriteFile(h, text, (DWORD)n, &written, NULL);
    CloseHandle(h);
    return 0;
}
