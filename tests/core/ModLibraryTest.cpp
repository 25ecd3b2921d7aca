// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ModLibrary.h"

#include "core/FileSystemService.h"
#include "core/ModEngine.h"
#include "support/TempPrefix.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace pellor::test {
namespace {

class ModLibraryTest : public ::testing::Test {
protected:
    TempPrefix prefix;
    FileSystemService files{PathMapper(prefix.path())};
    const std::string pellor{TempPrefix::PellorDirectory};
};

TEST_F(ModLibraryTest, PrepareMakesTheModsFolderAndFixesItsLetterCase) {
    prepareModsFolder(files, pellor);
    EXPECT_FALSE(fs::exists(prefix.modsHost())) << "without the program directory nothing is made";

    fs::create_directories(prefix.modsHost().parent_path());
    prepareModsFolder(files, pellor);
    EXPECT_TRUE(fs::is_directory(prefix.modsHost()));

    fs::rename(prefix.modsHost(), prefix.modsHost().parent_path() / "MODS");
    fs::create_directory(prefix.modsHost().parent_path() / "MODS" / "Borg");
    prepareModsFolder(files, pellor);
    EXPECT_TRUE(fs::is_directory(prefix.modsHost() / "Borg"));
    EXPECT_FALSE(fs::exists(prefix.modsHost().parent_path() / "MODS"));
}

TEST_F(ModLibraryTest, ListsFoldersOnlyAndTellsInstalledByExactBackupName) {
    const auto mods = prefix.modsHost();
    TempPrefix::makeInstalledBackup(mods / "zeta");
    fs::rename(TempPrefix::makeInstalledBackup(mods / "Alpha"), mods / "Alpha" / "backup");
    fs::create_directories(mods / "Foreign" / "Backup"); // came with the mod
    fs::create_directories(mods / ".hidden");
    TempPrefix::writeFile(mods / "Beta.txt", "");

    EXPECT_EQ(listMods(files, pellor), (std::vector<std::string>{"Alpha", "Foreign", "zeta"}));
    const std::string game(TempPrefix::GameDirectory);
    EXPECT_TRUE(isInstalled(files, pellor, game, "zeta"));
    EXPECT_FALSE(isInstalled(files, pellor, game, "Alpha"));
    EXPECT_FALSE(isInstalled(files, pellor, game, "Foreign"));
    EXPECT_FALSE(isInstalled(files, pellor, game, "Missing"));
}

// On Linux "\" is an ordinary character: joined into a path text, such a
// folder name would climb out of the mods folder.
TEST_F(ModLibraryTest, FoldersWhoseNamesMakePathsAreNoMods) {
    const auto mods = prefix.modsHost();
    fs::create_directories(mods / "Mod\\..\\..\\..\\..\\..\\Games\\Armada2");
    fs::create_directories(mods / "Mod\\..\\..\\..\\..\\..");
    fs::create_directories(mods / "Star*");
    fs::create_directories(mods / "D\351fiant");
    fs::create_directories(mods / "Good");

    std::vector<std::string> skipped;
    EXPECT_EQ(listMods(files, pellor, &skipped),
              (std::vector<std::string>{"D\u00E9fiant", "Good"}));
    ASSERT_EQ(skipped.size(), 3u);
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped[0], "Not listed: \"Mod\\..\\..\\..\\..\\..\" in " + pellor +
                              "\\mods: Windows does not allow \"\\\" in a name");
    EXPECT_EQ(skipped[2], "Not listed: \"Star*\" in " + pellor +
                              "\\mods: Windows does not allow \"*\" in a name");

    for (const char* name : {"..", ".", "Mod\\..\\..", "a/b", ""}) {
        EXPECT_EQ(modFolder(pellor, name), "") << name;
        EXPECT_FALSE(isInstalled(files, pellor, TempPrefix::GameDirectory, name)) << name;
    }
    EXPECT_EQ(modFolder(pellor, "Good"), pellor + "\\mods\\Good");
}

} // namespace
} // namespace pellor::test
