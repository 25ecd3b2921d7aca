// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AnalyzerFiles.h"

#include "core/FileSystemService.h"
#include "core/GameFolders.h"
#include "support/TempPrefix.h"

#include <gtest/gtest.h>

namespace pellor {
namespace {

using test::TempPrefix;
namespace fs = std::filesystem;

// Compares the analyzer's folder list with the game's folder list, then runs two helpers on real
// files: one finds which entry of a folder already holds a name, the other deletes a single file.
// The fixture makes a folder d on drive C inside a temporary prefix. Tests lay files out there by
// host path and call the helpers with Windows paths such as C:\d\foo.
TEST(AnalyzerFolders, TheGameFoldersAsTheTreeShowsThem) {
    const auto& folders = analyzerFolders();
    // Asserted rather than expected: the checks below index up to 77 and would read past the end
    // of a shorter list.
    ASSERT_EQ(folders.size(), 78u);
    EXPECT_EQ(folders[8], "bitmaps\\AdmiralsLog\\buttons");
    EXPECT_EQ(folders[49], "logs");
    EXPECT_EQ(folders[13], "bitmaps\\AdmiralsLog\\TabButtons");
    EXPECT_EQ(folders[77], "Textures\\Rgb");
    for (std::size_t k = 0; k < folders.size(); ++k) {
        if (k != 8 && k != 49) {
            EXPECT_EQ(folders[k] + "\\", gameFolders()[k]) << k;
        }
    }
}

class AnalyzerFilesTest : public ::testing::Test {
protected:
    AnalyzerFilesTest() : files(PathMapper(prefix.path())) { fs::create_directories(folder()); }
    fs::path folder() const { return prefix.driveC() / "d"; }
    // Has to stay declared before files, whose initializer reads prefix.path(); members are built
    // in declaration order.
    TempPrefix prefix;
    FileSystemService files;
};

TEST_F(AnalyzerFilesTest, NameTakenInAnyCaseHiddenIncluded) {
    TempPrefix::writeFile(folder() / "Ship.ODF", "x");
    TempPrefix::writeFile(folder() / "secret.txt", "x");
    TempPrefix::setHidden(folder() / "secret.txt");
    fs::create_directories(folder() / "Sub");
    // The answer is the spelling on disk, not the one asked for. A missing folder gives the same
    // empty text as a free name.
    EXPECT_EQ(nameTakenInFolder(files, "C:\\d", "ship.odf"), "Ship.ODF");
    EXPECT_EQ(nameTakenInFolder(files, "C:\\D", "SECRET.TXT"), "secret.txt");
    EXPECT_EQ(nameTakenInFolder(files, "C:\\d", "sub"), "Sub");
    EXPECT_EQ(nameTakenInFolder(files, "C:\\d", "other.odf"), "");
    EXPECT_EQ(nameTakenInFolder(files, "C:\\gone", "ship.odf"), "");
}

TEST_F(AnalyzerFilesTest, DeleteSingleFileTouchesNoOtherName) {
    TempPrefix::writeFile(folder() / "abc", "x");
    // On Linux "?" is an ordinary character in a file name. Taken as a wildcard, a?c would match
    // abc too, so abc has to survive the delete.
    TempPrefix::writeFile(folder() / "a?c", "x");
    TempPrefix::writeFile(folder() / "Foo", "x");
    TempPrefix::writeFile(folder() / "foo", "x");
    EXPECT_TRUE(deleteSingleFile(files, "C:\\d\\a?c").ok());
    EXPECT_TRUE(deleteSingleFile(files, "C:\\d\\foo").ok());
    EXPECT_TRUE(fs::exists(folder() / "abc"));
    EXPECT_TRUE(fs::exists(folder() / "Foo"));
    EXPECT_FALSE(fs::exists(folder() / "a?c"));
    EXPECT_FALSE(fs::exists(folder() / "foo"));
}

TEST_F(AnalyzerFilesTest, DeleteSingleFileFailures) {
    TempPrefix::writeFile(folder() / "locked.odf", "x");
    TempPrefix::setReadOnly(folder() / "locked.odf");
    fs::create_directories(folder() / "sub");
    struct Case {
        const char* path;
        const char* reason;
    };
    for (const Case& c : {Case{"C:\\d\\locked.odf", "File is read-only: C:\\d\\locked.odf"},
                          Case{"C:\\d\\none.odf", "File not found: C:\\d\\none.odf"},
                          Case{"C:\\d\\sub", "Not a file: C:\\d\\sub"},
                          Case{"C:\\gone\\x.odf", "Path not found: C:\\gone\\x.odf"}}) {
        const Status status = deleteSingleFile(files, c.path);
        EXPECT_FALSE(status.ok()) << c.path;
        EXPECT_EQ(status.reason(), c.reason);
    }
    EXPECT_TRUE(fs::exists(folder() / "locked.odf"));
}

} // namespace
} // namespace pellor
