// SPDX-License-Identifier: GPL-3.0-or-later
// Names on the disk that Windows could not hold, or that are no UTF-8: what
// the listings give, and that every operation on a listed name reaches the
// same entry and nothing outside the folder it names.
#include "core/AnalyzerFiles.h"
#include "core/FileSystemService.h"
#include "core/ModEngine.h"
#include "core/ModLibrary.h"
#include "support/TempPrefix.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using pellor::test::Snapshot;
using pellor::test::snapshot;
using pellor::test::TempPrefix;

namespace pellor {
namespace {

using Names = std::vector<std::string>;

class HostNamesTest : public ::testing::Test {
protected:
    HostNamesTest() { fs::create_directories(prefix.gameHost()); }

    ModEngine engine() {
        return ModEngine(service, std::string(TempPrefix::GameDirectory),
                         std::string(TempPrefix::PellorDirectory));
    }
    fs::path gameFile(const std::string& rel, const std::string& bytes) const {
        return prefix.writeGameFile(rel, bytes);
    }
    std::string game(const std::string& rel) const {
        return std::string(TempPrefix::GameDirectory) + "\\" + rel;
    }

    TempPrefix prefix;
    FileSystemService service{PathMapper(prefix.path())};
};

TEST_F(HostNamesTest, ListingsGiveOnlyNamesAPathTextCanHold) {
    const fs::path odf = prefix.gameHost() / "odf";
    for (const char* name : {"a\\b.odf", "star*.odf", "q?.odf", "tab\tname.odf", "x|y.odf",
                             "caf\351.odf", "D\u00E9fiant.odf", "D\351fiant.odf", "plain.odf"}) {
        TempPrefix::writeFile(odf / name, name);
    }
    fs::create_directories(odf / "sub\\..\\..");

    std::vector<std::string> skipped;
    std::vector<DirEntry> entries = service.list(game("odf\\*"), ListMode::WithFolders, &skipped);
    Names names;
    for (const DirEntry& e : entries) {
        names.push_back(e.name);
    }
    EXPECT_EQ(names, (Names{".", "..", "caf\u00E9.odf", "D\u00E9fiant.odf", "plain.odf"}));
    EXPECT_EQ(entries[2].hostName, "caf\351.odf");
    EXPECT_EQ(entries[3].hostName, "D\u00E9fiant.odf"); // its cp1252 twin would reach it
    ASSERT_EQ(skipped.size(), 7u);
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped[0], "Not listed: \"D\u00E9fiant.odf\" in " + game("odf") +
                              ": another name in the folder reads the same");
    EXPECT_NE(std::find(skipped.begin(), skipped.end(),
                        "Not listed: \"tab\tname.odf\" in " + game("odf") +
                            ": Windows does not allow the control character 0x09 in a name"),
              skipped.end());

    // A pattern matches the shown text; every operation on it reaches the file.
    EXPECT_EQ(service.listNames(game("odf\\CAF\u00C9.*"), ListMode::FilesOnly),
              Names{"caf\u00E9.odf"});
    EXPECT_EQ(service.folderTest(game("odf\\caf\u00E9.odf")), "caf\u00E9.odf");
    EXPECT_EQ(service.readFile(game("odf\\caf\u00E9.odf"), 1024), "caf\351.odf");
    EXPECT_TRUE(service.copyFile(game("odf\\plain.odf"), game("odf\\caf\u00E9.odf")));
    EXPECT_EQ(TempPrefix::readFile(odf / "caf\351.odf"), "plain.odf");
    EXPECT_TRUE(service.deleteFiles(game("odf\\caf\u00E9.odf")));
    EXPECT_FALSE(fs::exists(odf / "caf\351.odf"));
    EXPECT_FALSE(fs::exists(odf / "caf\u00E9.odf")); // nothing made under the shown name

    TempPrefix::writeFile(odf / "b\351.bmp", "bmp");
    EXPECT_EQ(nameTakenInFolder(service, game("odf"), "B\u00C9.BMP"), "b\u00E9.bmp");
    EXPECT_TRUE(deleteSingleFile(service, game("odf\\b\u00E9.bmp")));
    EXPECT_FALSE(fs::exists(odf / "b\351.bmp"));
}

// "Rem&ove mod" on such a folder deleted C:\Games\Armada2, or all of drive_c.
TEST_F(HostNamesTest, ModNamesThatMakePathsReachNothingOutsideTheModsFolder) {
    TempPrefix::writeFile(prefix.driveC() / "Games" / "Armada2" / "Armada2.exe", "the game");
    gameFile("odf/a.odf", "game");
    for (const char* name :
         {"Mod\\..\\..\\..\\..\\..\\Games\\Armada2", "Mod\\..\\..\\..\\..\\.."}) {
        TempPrefix::writeFile(prefix.modsHost() / name / "odf" / "a.odf", "mod");
        fs::create_directories(prefix.modsHost() / name / "Backup");
    }
    const Snapshot before = snapshot(prefix.driveC());

    ASSERT_TRUE(listMods(service, TempPrefix::PellorDirectory).empty());
    for (const char* name : {"Mod\\..\\..\\..\\..\\..\\Games\\Armada2", "Mod\\..\\..\\..\\..\\..",
                             "..", ".", "..\\..", "Mod/../.."}) {
        SCOPED_TRACE(name);
        for (const EngineReport& r :
             {engine().install(name, ModEngine::CountListed),
              engine().uninstall(name, ModEngine::CountListed), engine().removeMod(name)}) {
            ASSERT_EQ(r.failures.size(), 1u);
            EXPECT_EQ(r.failures[0].text(), "No such mod folder: " + std::string(name));
        }
        EXPECT_FALSE(engine().hasBackup(name));
    }
    EXPECT_EQ(snapshot(prefix.driveC()), before);
}

// A file of a mod whose name holds "\" would be copied along the path it
// spells; it is skipped with its reason, and the rest of the mod goes in.
TEST_F(HostNamesTest, AModFileWhoseNameMakesAPathIsSkippedWithItsReason) {
    const fs::path m = prefix.modsHost() / "M";
    TempPrefix::writeFile(m / "odf" / "x\\..\\..\\..\\outside.odf", "escaped");
    TempPrefix::writeFile(m / "odf" / "good.odf", "good");
    const Snapshot before = snapshot(prefix.gameHost());

    const EngineReport in = engine().install("M", ModEngine::CountListed);
    EXPECT_EQ(in.copied, 1u);
    ASSERT_EQ(in.failures.size(), 1u);
    EXPECT_EQ(in.failures[0].text(), "Not listed: \"x\\..\\..\\..\\outside.odf\" in " +
                                         std::string(TempPrefix::PellorDirectory) +
                                         "\\mods\\M\\odf: Windows does not allow \"\\\" in a name");
    EXPECT_EQ(TempPrefix::readFile(prefix.gameHost() / "odf" / "good.odf"), "good");
    EXPECT_FALSE(fs::exists(prefix.gameHost().parent_path() / "outside.odf"));

    (void)engine().uninstall("M", ModEngine::CountListed);
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
}

// A mod unpacked from a zip made on Windows: names in cp1252 bytes, in the
// mod's folder name, in its files and in the game's.
TEST_F(HostNamesTest, Cp1252NamesRoundTripThroughTheShownText) {
    gameFile("textures/caf\351.tga", "game caf\351");
    const Snapshot before = snapshot(prefix.gameHost());
    const fs::path m = prefix.modsHost() / "D\351fiant";
    TempPrefix::writeFile(m / "textures" / "CAF\311.tga", "mod caf\351"); // É: other case
    TempPrefix::writeFile(m / "textures" / "na\357ve.tga", "mod new");
    const Snapshot modBefore = snapshot(m);

    const std::string shown = "D\u00E9fiant";
    ASSERT_EQ(listMods(service, TempPrefix::PellorDirectory), Names{shown});
    EXPECT_EQ(engine().countFiles(shown), 2u);
    const EngineReport in = engine().install(shown, ModEngine::CountListed);
    ASSERT_TRUE(in.ok()) << in.failures.front().text();
    EXPECT_EQ(in.copied, 2u);
    EXPECT_EQ(in.saved, 1u);
    EXPECT_TRUE(
        isInstalled(service, TempPrefix::PellorDirectory, TempPrefix::GameDirectory, shown));
    EXPECT_EQ(TempPrefix::readFile(prefix.gameHost() / "textures" / "caf\351.tga"), "mod caf\351");

    const EngineReport out = engine().uninstall(shown, ModEngine::CountListed);
    ASSERT_TRUE(out.ok()) << out.failures.front().text();
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    EXPECT_EQ(snapshot(m), modBefore);

    const EngineReport removed = engine().removeMod(shown);
    EXPECT_TRUE(removed.ok()) << removed.failures.front().text();
    EXPECT_FALSE(fs::exists(m));
}

// A Backup from before names were read as cp1252 lists the files its
// install added by their bytes; they still go at uninstall.
TEST_F(HostNamesTest, AnAddedListWithCp1252BytesStillCounts) {
    gameFile("odf/a.odf", "game");
    const Snapshot before = snapshot(prefix.gameHost());
    const fs::path m = prefix.modsHost() / "M";
    TempPrefix::writeFile(m / "odf" / "a.odf", "mod");
    TempPrefix::writeFile(m / "odf" / "new\351.odf", "mod new");
    TempPrefix::writeFile(m / "Backup" / "odf" / "a.odf", "game");
    TempPrefix::writeFile(m / "Backup" / std::string(ModEngine::AddedListName),
                          "Pellor added files 1\nodf\\new\351.odf\n");
    TempPrefix::writeFile(prefix.gameHost() / "odf" / "a.odf", "mod");
    TempPrefix::writeFile(prefix.gameHost() / "odf" / "new\351.odf", "mod new");

    const EngineReport out = engine().uninstall("M", ModEngine::CountListed);
    ASSERT_TRUE(out.ok()) << out.failures.front().text();
    EXPECT_EQ(out.deleted, 1u);
    EXPECT_FALSE(fs::exists(prefix.gameHost() / "odf" / "new\351.odf"));
    EXPECT_EQ(TempPrefix::readFile(prefix.gameHost() / "odf" / "a.odf"), "game");
    EXPECT_EQ(snapshot(prefix.gameHost()).size(), before.size());
}

} // namespace
} // namespace pellor
