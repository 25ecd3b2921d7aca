// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/EndlessFiles.h"
#include "support/RunProcess.h"
#include "support/TempPrefix.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pellor::test {
namespace {

class CliTest : public ::testing::Test {
protected:
    ProcessResult cli(const std::vector<std::string>& args) {
        return runProcess(PELLOR_CLI_PATH, args,
                          {{"WINEPREFIX", prefix.path().string()}, {"LC_ALL", "C"}});
    }

    TempPrefix prefix;
};

TEST_F(CliTest, HelpAndUsage) {
    const auto help = cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command : {"game-dir", "list", "status", "info MOD", "odf FILE",
                                "uninstall MOD [--force] [--quiet]  uninstall a mod",
                                "uninstall --all [--quiet]  uninstall every mod"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }

    struct Case {
        std::vector<std::string> args;
        std::string errStart;
    };
    const std::vector<Case> wrong{
        {{}, "Usage: pellor-cli"},
        {{"frobnicate"}, "pellor-cli: unknown command 'frobnicate'"},
        {{"info"}, "usage: pellor-cli info MOD"},
        {{"odf", "a", "b"}, "usage: pellor-cli odf FILE"},
        {{"list", "extra"}, "usage: pellor-cli list"},
    };
    for (const Case& c : wrong) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(CliTest, GameDirPrintsTextAndHostPath) {
    std::filesystem::create_directories(prefix.gameHost());
    prefix.setInstallPath(TempPrefix::GameDirectory);
    const auto r = cli({"game-dir"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string(TempPrefix::GameDirectory) + "\t" +
                         std::filesystem::canonical(prefix.gameHost()).string() + "\n");
}

TEST_F(CliTest, GameDirFailsWithoutAUsableDirectory) {
    const auto none = cli({"game-dir"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err.rfind("pellor-cli: the registry names no game directory", 0), 0u)
        << none.err;

    prefix.setInstallPath("C:\\Games\\Nowhere");
    const auto missing = cli({"game-dir"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "pellor-cli: the game directory C:\\Games\\Nowhere does not exist\n");
    EXPECT_TRUE(missing.out.empty());
}

TEST_F(CliTest, ListShowsModFoldersAndWhichAreInstalled) {
    EXPECT_EQ(cli({"list"}).out, "") << "no mods folder: no lines";

    std::filesystem::create_directories(prefix.gameHost());
    prefix.setInstallPath(TempPrefix::GameDirectory);
    const auto mods = prefix.modsHost();
    TempPrefix::makeInstalledBackup(mods / "Borg Fleet");
    std::filesystem::create_directories(mods / "alpha" / "Backup"); // came with the mod
    std::filesystem::rename(TempPrefix::makeInstalledBackup(mods / "Cardassian"),
                            mods / "Cardassian" / "backup"); // not exactly "Backup"
    std::filesystem::create_directories(mods / "Secret");
    TempPrefix::setHidden(mods / "Secret");
    TempPrefix::writeFile(mods / "notes.txt", "not a mod");

    const auto r = cli({"list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "alpha\nBorg Fleet\tinstalled\nCardassian\n");

    // A name in cp1252 bytes reads as cp1252; one that makes a path is no mod.
    TempPrefix::makeInstalledBackup(mods / "D\351fiant");
    std::filesystem::create_directories(mods / "Mod\\..\\..");
    const auto names = cli({"list"});
    EXPECT_EQ(names.exitCode, 0) << names.err;
    EXPECT_EQ(names.out, "alpha\nBorg Fleet\tinstalled\nCardassian\nD\u00E9fiant\tinstalled\n");
    EXPECT_EQ(names.err, "pellor-cli: Not listed: \"Mod\\..\\..\" in " +
                             std::string(TempPrefix::PellorDirectory) +
                             "\\mods: Windows does not allow \"\\\" in a name\n");
}

// Mods are listed as Wine lists the folder: by upper case in UTF-16 units,
// so "[" and "_" come after the letters.
TEST_F(CliTest, ListOrdersModsAsWineListsThem) {
    for (const char* mod : {"[TNG] Ships", "_Core Fixes", "alpha", "Borg Assault", "Zeta Fleet"}) {
        std::filesystem::create_directories(prefix.modsHost() / mod);
    }
    const auto r = cli({"list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "alpha\nBorg Assault\nZeta Fleet\n[TNG] Ships\n_Core Fixes\n");
}

TEST_F(CliTest, InfoPrintsThePanelTexts) {
    const auto mod = prefix.modsHost() / "Tom & Jerry";
    TempPrefix::writeFile(mod / "ModInfo.txt",
                          "Author: Tom && Jerry\nVersion: 1.2 \nOther Heading: Credits\n");
    TempPrefix::writeFile(mod / "odf" / "ships" / "fdestroy.odf", std::string(1000, 'x'));
    TempPrefix::writeFile(mod / "odf" / "ships" / "deeper" / "ignored.odf", std::string(24, 'x'));

    const auto r = cli({"info", "tom & JERRY"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Two known files (ModInfo.txt counts); 58 + 1,000 + 24 = 1,082 bytes below the folder.
    EXPECT_EQ(r.out, "Number of files in current mod: 2\n"
                     "Size of current mod: 1.06 KB\n"
                     "Author: Tom && Jerry\n"
                     "Description: (File does not contain description)\n"
                     "Version: 1.2 \n"
                     "Other Heading: Credits\n"
                     "Other: (File does not contain 'other')\n");

    const auto unknown = cli({"info", "Nothing"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err.rfind("pellor-cli: no mod named 'Nothing' in C:\\Program Files", 0), 0u)
        << unknown.err;
}

TEST_F(CliTest, OdfPrintsTheTenFieldsForTextsAndHostPaths) {
    const auto file = TempPrefix::writeFile(prefix.gameHost() / "odf" / "ships" / "fdestroy.odf",
                                            "unitName = \"Defiant\"\r\nrace = federation\r\n");
    const std::string windowsText =
        std::string(TempPrefix::GameDirectory) + "\\ODF\\ships\\FDESTROY.odf";
    for (const std::string& arg : {windowsText, file.string()}) {
        const auto r = cli({"odf", arg});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "unitName = \"Defiant\"\n"
                         "race = federation\n"
                         "buildTime = (File does not contain 'buildTime')\n"
                         "officerCost = (File does not contain 'officerCost')\n"
                         "crewCost = (File does not contain 'crewCost')\n"
                         "dilithiumCost = (File does not contain 'dilithiumCost')\n"
                         "metalCost = (File does not contain 'metalCost')\n"
                         "latinumCost = (File does not contain 'latinumCost')\n"
                         "maxHealth = (File does not contain 'maxHealth')\n"
                         "shieldRate = (File does not contain 'shieldRate')\n");
    }

    const auto missing = cli({"odf", "C:\\nothing.odf"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.rfind("pellor-cli: cannot read C:\\nothing.odf", 0), 0u) << missing.err;

    // Nothing waits on a FIFO or reads a device or a terabyte.
    const fs::path endless = prefix.gameHost() / "odf" / "endless.odf";
    for (const EndlessKind kind : endlessKinds()) {
        makeEndless(endless, kind);
        const auto r = cli({"odf", endless.string()});
        EXPECT_EQ(r.exitCode, 1) << endlessName(kind);
        EXPECT_EQ(r.err.rfind("pellor-cli: cannot read " + endless.string(), 0), 0u) << r.err;
    }
}

} // namespace
} // namespace pellor::test
