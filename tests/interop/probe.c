// SPDX-License-Identifier: GPL-3.0-or-later
// Asks Wine itself, through the Win32 API, what a Windows program sees: the
// answers the interop tests hold Pellor against. Built with mingw-w64, run
// under wine; every answer goes to standard output as UTF-8, one a line.
//
//   probe short PATH          GetShortPathNameW
//   probe full PATH           GetFullPathNameW
//   probe attrs PATH          GetFileAttributesW, as 0x%x, or "missing"
//   probe exists PATH         "yes" when GetFileAttributesW finds it, else "no"
//   probe find PATTERN        FindFirstFileW/FindNextFileW, the names in order
//   probe reg32 KEY VALUE     RegGetValueW of HKEY_LOCAL_MACHINE, 32-bit view
//   probe reg64 KEY VALUE     the same, 64-bit view
//   probe cases               for every UTF-16 unit: unit, RtlUpcaseUnicodeChar,
//                             CharUpperW and CharLowerW, as hex
//   probe exists-list FILE    "yes" or "no" as for exists, for each path of
//                             FILE (UTF-8, one a line), one answer a line
//   probe attrs-each PATH...  attrs for each path, one a line
//   probe find-each PATTERN...
//                             find for each pattern, its names joined by "|"
//                             (which no name holds), one line a pattern
//   probe names PATTERN       FindFirstFileW/FindNextFileW in order, each name, a tab
//                             and its short name (the name itself when it has none)
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

static void writeUtf8(const wchar_t* text, int length) {
    char buffer[4 * 32768 + 4];
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, buffer, (int)sizeof buffer - 2,
                                      NULL, NULL);
    DWORD written = 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (n > 0) {
        WriteFile(out, buffer, (DWORD)n, &written, NULL);
    }
    WriteFile(out, "\n", 1, &written, NULL);
}

static void writeLine(const wchar_t* text) { writeUtf8(text, (int)wcslen(text)); }

static int shortName(const wchar_t* path) {
    static wchar_t buffer[32768];
    const DWORD n = GetShortPathNameW(path, buffer, 32768);
    if (n == 0 || n >= 32768) {
        writeLine(L"error");
        return 1;
    }
    writeLine(buffer);
    return 0;
}

static int fullName(const wchar_t* path) {
    static wchar_t buffer[32768];
    const DWORD n = GetFullPathNameW(path, 32768, buffer, NULL);
    if (n == 0 || n >= 32768) {
        writeLine(L"error");
        return 1;
    }
    writeLine(buffer);
    return 0;
}

static int attributes(const wchar_t* path, int asExists) {
    const DWORD a = GetFileAttributesW(path);
    if (asExists) {
        writeLine(a == INVALID_FILE_ATTRIBUTES ? L"no" : L"yes");
        return 0;
    }
    if (a == INVALID_FILE_ATTRIBUTES) {
        writeLine(L"missing");
        return 0;
    }
    wchar_t text[16];
    swprintf(text, 16, L"0x%lx", (unsigned long)a);
    writeLine(text);
    return 0;
}

static int find(const wchar_t* pattern) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) {
        return 0;
    }
    do {
        writeLine(data.cFileName);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return 0;
}

static int registry(const wchar_t* key, const wchar_t* value, DWORD view) {
    static wchar_t buffer[32768];
    DWORD size = sizeof buffer;
    const LSTATUS s = RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ | view, NULL,
                                   buffer, &size);
    if (s != ERROR_SUCCESS) {
        writeLine(L"missing");
        return 0;
    }
    writeLine(buffer);
    return 0;
}

// A listing also reaches names a path text cannot (one ending in a dot).
static int names(const wchar_t* pattern) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) {
        return 0;
    }
    do {
        static wchar_t line[MAX_PATH + 16];
        swprintf(line, MAX_PATH + 16, L"%ls\t%ls", data.cFileName,
                 data.cAlternateFileName[0] ? data.cAlternateFileName : data.cFileName);
        writeLine(line);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return 0;
}

typedef WCHAR(WINAPI* Upcase)(WCHAR);

static int cases(void) {
    const Upcase upcase =
        (Upcase)(void*)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlUpcaseUnicodeChar");
    if (upcase == NULL) {
        writeLine(L"error");
        return 1;
    }
    // One line a unit would be 65,536 writes; the lines go out in blocks.
    static char block[65536 * 24];
    size_t used = 0;
    for (unsigned u = 0; u <= 0xFFFF; ++u) {
        const WCHAR unit = (WCHAR)u;
        const WCHAR up = upcase(unit);
        const WCHAR charUpper = (WCHAR)(ULONG_PTR)CharUpperW((LPWSTR)(ULONG_PTR)unit);
        const WCHAR charLower = (WCHAR)(ULONG_PTR)CharLowerW((LPWSTR)(ULONG_PTR)unit);
        used += (size_t)sprintf(block + used, "%04x %04x %04x %04x\n", u, up, charUpper,
                                charLower);
    }
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), block, (DWORD)used, &written, NULL);
    return 0;
}

// Thousands of lookups in one process: one wine start each would take
// minutes.
static int existsList(const wchar_t* file) {
    FILE* in = _wfopen(file, L"rb");
    if (in == NULL) {
        writeLine(L"error");
        return 1;
    }
    static char line[4096];
    static wchar_t path[4096];
    static char answers[1 << 20];
    size_t used = 0;
    DWORD written = 0;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (fgets(line, (int)sizeof line, in) != NULL) {
        size_t n = strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) {
            line[--n] = '\0';
        }
        const int units = MultiByteToWideChar(CP_UTF8, 0, line, -1, path, 4096);
        const int found = units > 0 && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
        if (used + 8 > sizeof answers) {
            WriteFile(out, answers, (DWORD)used, &written, NULL);
            used = 0;
        }
        used += (size_t)sprintf(answers + used, "%s\n", found ? "yes" : "no");
    }
    fclose(in);
    WriteFile(out, answers, (DWORD)used, &written, NULL);
    return 0;
}

static int findJoined(const wchar_t* pattern) {
    static wchar_t line[65536];
    size_t used = 0;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const size_t n = wcslen(data.cFileName);
            if (used + n + 2 >= sizeof line / sizeof line[0]) {
                break;
            }
            if (used > 0) {
                line[used++] = L'|';
            }
            wmemcpy(line + used, data.cFileName, n);
            used += n;
        } while (FindNextFileW(h, &data));
        FindClose(h);
    }
    writeUtf8(line, (int)used);
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && wcscmp(argv[1], L"attrs-each") == 0) {
        for (int i = 2; i < argc; ++i) {
            attributes(argv[i], 0);
        }
        return 0;
    }
    if (argc >= 2 && wcscmp(argv[1], L"find-each") == 0) {
        for (int i = 2; i < argc; ++i) {
            findJoined(argv[i]);
        }
        return 0;
    }
    if (argc == 3 && wcscmp(argv[1], L"short") == 0) {
        return shortName(argv[2]);
    }
    if (argc == 3 && wcscmp(argv[1], L"full") == 0) {
        return fullName(argv[2]);
    }
    if (argc == 3 && wcscmp(argv[1], L"attrs") == 0) {
        return attributes(argv[2], 0);
    }
    if (argc == 3 && wcscmp(argv[1], L"exists") == 0) {
        return attributes(argv[2], 1);
    }
    if (argc == 3 && wcscmp(argv[1], L"find") == 0) {
        return find(argv[2]);
    }
    if (argc == 4 && wcscmp(argv[1], L"reg32") == 0) {
        return registry(argv[2], argv[3], RRF_SUBKEY_WOW6432KEY);
    }
    if (argc == 4 && wcscmp(argv[1], L"reg64") == 0) {
        return registry(argv[2], argv[3], RRF_SUBKEY_WOW6464KEY);
    }
    if (argc == 2 && wcscmp(argv[1], L"cases") == 0) {
        return cases();
    }
    if (argc == 3 && wcscmp(argv[1], L"exists-list") == 0) {
        return existsList(argv[2]);
    }
    if (argc == 3 && wcscmp(argv[1], L"names") == 0) {
        return names(argv[2]);
    }
    writeLine(L"usage: probe short|full|attrs|exists|find PATH, reg32|reg64 KEY VALUE, cases, "
              L"exists-list FILE, attrs-each PATH..., find-each PATTERN..., names PATTERN");
    return 2;
}
