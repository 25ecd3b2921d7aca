// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows platform tests. With --hold-lock <directory> <note> the
// program is instead the other process of the lock tests: it takes the
// directory's lock with its note, says "held" and waits until it is killed.
#include "platform/DirectoryLock.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string_view>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring_view(argv[1]) == L"--hold-lock") {
        pellor::DirectoryLock lock({std::filesystem::path(argv[2])}, "held by another process",
                                   std::chrono::milliseconds(0), std::filesystem::path(argv[3]));
        std::puts(lock.held() ? "held" : "refused");
        std::fflush(stdout);
        Sleep(INFINITE);
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
