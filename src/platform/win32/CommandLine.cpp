// SPDX-License-Identifier: GPL-3.0-or-later
// The arguments from GetCommandLineW, split as the C runtime splits them
// (CommandLineToArgvW), each turned into UTF-8.
#include "platform/CommandLine.h"

#include "platform/win32/Win32Files.h"

#include <windows.h>
// After <windows.h>, whose types it uses.
#include <shellapi.h>

namespace pellor::host {

std::vector<std::string> programArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc)
                        : std::vector<std::string>();
    }
    std::vector<std::string> out;
    for (int i = 1; i < count; ++i) {
        out.push_back(win32::toUtf8(wide[i]));
    }
    LocalFree(wide);
    return out;
}

void useUtf8Console() {
    SetConsoleOutputCP(CP_UTF8);
}

} // namespace pellor::host
