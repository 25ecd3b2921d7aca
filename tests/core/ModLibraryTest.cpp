#include "core/ModLibrary.h"

#include "core/FileSystemService.h"
#include "support/TempPrefix.h"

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

} // namespace
} // namespace pellor::test
