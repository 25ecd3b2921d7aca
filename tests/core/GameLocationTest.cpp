// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GameLocation.h"

#include "core/FileSystemService.h"
#include "support/TempPrefix.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace pellor {
namespace {

namespace fs = std::filesystem;
using test::TempPrefix;

// Windows drops the dots and blanks that end a path; paths built below the
// game directory must not keep them, or they name a folder beside the game.
TEST(GameLocation, TheGameDirectoryLosesTheDotsAndBlanksWindowsDrops) {
    TempPrefix prefix;
    fs::create_directories(prefix.host("C:\\Games\\A2"));
    fs::create_directories(prefix.host("C:\\Games\\Spaced "));
    const FileSystemService files{PathMapper(prefix.path())};
    const struct {
        const char* text;
        const char* built; // what paths are built on
    } cases[] = {
        {"C:\\Games\\A2", "C:\\Games\\A2"},
        {"C:\\Games\\A2 ", "C:\\Games\\A2"},
        {"C:\\Games\\A2. . ", "C:\\Games\\A2"},
        {"C:\\Games\\Spaced ", "C:\\Games\\Spaced "}, // that is the folder's own name
        {"C:\\Games\\Missing ", "C:\\Games\\Missing"},
        {"C:\\", "C:\\"},
        {"C:\\ ", "C:\\ "},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gameDirectoryText(files, c.text), c.built) << '"' << c.text << '"';
    }
    EXPECT_EQ(files.folderTest(gameDirectoryText(files, "C:\\Games\\A2 ") + "\\..\\A2"), "A2");
}

} // namespace
} // namespace pellor
