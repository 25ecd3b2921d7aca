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
    for (const char* command : {"Usage: pellor-cli [--prefix DIR] [--game DIR] COMMAND [ARGS]",
                                "the game chosen in pellor's window is not read",
                                "After check, whose side --game is the game, write the option "
                                "--game=DIR.",
                                "game-dir", "list", "status", "info MOD", "odf FILE",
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

// The directory as the registry holds it, also in Wine's short form.
TEST_F(CliTest, GameDirPrintsTextAndHostPath) {
    std::filesystem::create_directories(prefix.gameHost());
    for (const std::string& text : {std::string(TempPrefix::GameDirectory),
                                    std::string("C:\\PROG~FBU\\ACTI~QHY\\STAR~42I")}) {
        prefix.setInstallPath(text);
        const auto r = cli({"game-dir"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, text + "\t" + std::filesystem::canonical(prefix.gameHost()).string() +
                             "\tregistry\n");
    }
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

// --game names the game for one run: before or after the command, as
// "--game DIR" or "--game=DIR", a Windows text or a host path (a relative
// one from the working folder). Install and uninstall go into that game,
// not the registry's, and the game the window remembers is not read.
TEST_F(CliTest, GameOptionNamesTheGameForOneRun) {
    fs::create_directories(prefix.gameHost());
    prefix.setInstallPath(TempPrefix::GameDirectory);
    const std::string second = "C:\\Games\\Second A2";
    const fs::path secondHost = prefix.host(second);
    TempPrefix::writeFile(secondHost / "ARMADA2.EXE", "MZ");
    const std::string line = second + "\t" + fs::canonical(secondHost).string() + "\t--game\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--game", second, "game-dir"},
          {"game-dir", "--game", second},
          {"--game=" + second, "game-dir"},
          {"game-dir", "--game=" + second + "\\"},
          {"--game", secondHost.string() + "/", "game-dir"}}) {
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, line) << args[0] << ' ' << args[1];
    }
    const auto relative = runProcess("/bin/sh",
                                     {"-c", "cd \"$0\" && exec \"$1\" --game 'Second A2' game-dir",
                                      (prefix.driveC() / "Games").string(), PELLOR_CLI_PATH},
                                     {{"WINEPREFIX", prefix.path().string()}, {"LC_ALL", "C"}});
    EXPECT_EQ(relative.out, line) << relative.err;

    TempPrefix::writeFile(prefix.modsHost() / "Alpha" / "odf" / "ships" / "new.odf", "n");
    auto r = cli({"install", "Alpha", "--quiet", "--game", second});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(TempPrefix::readFile(secondHost / "odf" / "ships" / "new.odf"), "n");
    EXPECT_FALSE(fs::exists(prefix.gameHost() / "odf"));
    r = cli({"--game", second, "uninstall", "Alpha", "--quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(secondHost / "odf" / "ships" / "new.odf"));

    // What pellor's window remembers for this prefix.
    const fs::path config = prefix.path() / "config";
    TempPrefix::writeFile(config / "Pellor" / "Pellor.ini",
                          "[games]\n1\\prefix=" + prefix.path().string() +
                              "\n1\\directory=C:\\\\Games\\\\Second A2\nsize=1\n");
    r = runProcess(PELLOR_CLI_PATH, {"game-dir"},
                   {{"WINEPREFIX", prefix.path().string()},
                    {"XDG_CONFIG_HOME", config.string()},
                    {"LC_ALL", "C"}});
    EXPECT_EQ(r.out, std::string(TempPrefix::GameDirectory) + "\t" +
                         fs::canonical(prefix.gameHost()).string() + "\tregistry\n")
        << r.err;
}

// --game takes only a folder that holds Armada2.exe: any other, or none,
// ends the run with a message before anything is written.
TEST_F(CliTest, GameOptionRefusesAFolderWithoutTheGame) {
    fs::create_directories(prefix.gameHost());
    prefix.setInstallPath(TempPrefix::GameDirectory);
    fs::create_directories(prefix.host("C:\\windows\\system32"));
    fs::create_directories(prefix.host("C:\\Games\\Folder\\Armada2.exe"));
    TempPrefix::writeFile(prefix.host("C:\\Games\\Readme.txt"), "r");
    TempPrefix::writeFile(prefix.modsHost() / "Alpha" / "odf" / "ships" / "new.odf", "n");
    const Snapshot before = snapshot(prefix.driveC());
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"--game", "C:\\windows", "install", "Alpha"},
         1,
         "pellor-cli: --game: C:\\windows does not hold Armada2.exe\n"},
        {{"install", "Alpha", "--game", prefix.host("C:\\windows").string()},
         1,
         "pellor-cli: --game: " + prefix.host("C:\\windows").string() +
             " does not hold Armada2.exe\n"},
        {{"install", "Alpha", "--game=C:\\Games\\Folder"},
         1,
         "pellor-cli: --game: C:\\Games\\Folder does not hold Armada2.exe\n"},
        {{"--game=C:\\Nowhere", "game-dir"},
         1,
         "pellor-cli: --game: no such folder: C:\\Nowhere\n"},
        {{"--game", "C:\\Games\\Readme.txt", "list"},
         1,
         "pellor-cli: --game: no such folder: C:\\Games\\Readme.txt\n"},
        {{"game-dir", "--game"}, 2, "usage: pellor-cli --game DIR COMMAND [ARGS]\n"},
        {{"--game=", "list"}, 2, "usage: pellor-cli --game DIR COMMAND [ARGS]\n"},
    };
    for (const Case& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(snapshot(prefix.driveC()), before);
    EXPECT_FALSE(fs::exists(prefix.host("C:\\windows\\odf")));
}

} // namespace
} // namespace pellor::test
