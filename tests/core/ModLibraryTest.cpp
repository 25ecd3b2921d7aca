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
    fs::create_directories(mods / "zeta" / "Backup");
    fs::create_directories(mods / "Alpha" / "backup");
    fs::create_directories(mods / ".hidden");
    TempPrefix::writeFile(mods / "Beta.txt", "");

    EXPECT_EQ(listMods(files, pellor), (std::vector<std::string>{"Alpha", "zeta"}));
    EXPECT_TRUE(isInstalled(files, pellor, "zeta"));
    EXPECT_FALSE(isInstalled(files, pellor, "Alpha"));
    EXPECT_FALSE(isInstalled(files, pellor, "Missing"));
}

} // namespace
} // namespace pellor::test
