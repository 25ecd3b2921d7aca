// SPDX-License-Identifier: GPL-3.0-or-later
// pellor-cli check, run as a process on a real prefix.
#include "support/NobodyAccess.h"
#include "support/RunProcess.h"
#include "support/TempPrefix.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pellor::test {
namespace {

class CheckCommandTest : public ::testing::Test {
protected:
    CheckCommandTest() {
        fs::create_directories(prefix.gameHost());
        fs::create_directories(prefix.modsHost());
        prefix.setInstallPath(TempPrefix::GameDirectory);
    }
    ProcessResult check(const std::vector<std::string>& sides) {
        std::vector<std::string> args{"check"};
        args.insert(args.end(), sides.begin(), sides.end());
        return runProcess(PELLOR_CLI_PATH, args, env());
    }
    std::map<std::string, std::string> env() const {
        return {{"WINEPREFIX", prefix.path().string()}, {"LC_ALL", "C"}};
    }
    void put(const std::string& mod, const std::string& relative) {
        TempPrefix::writeFile(prefix.modsHost() / mod / relative, "x");
    }

    TempPrefix prefix;
};

TEST_F(CheckCommandTest, PrintsSharedPathsInTheFirstSidesOrder) {
    for (const char* f : {"sounds/a.wav", "odf/ships/b.odf", "root.txt", "odf/ships/Case.odf",
                          "ModInfo.txt", "ModPic.bmp"}) {
        put("Alpha", f);
    }
    for (const char* f : {"root.txt", "odf/ships/b.odf", "sounds/a.wav", "odf/ships/case.odf",
                          "ModInfo.txt", "ModPic.bmp"}) {
        put("Beta", f);
    }
    put("Gamma", "odf/ships/other.odf");

    const auto shared = check({"alpha", "Beta"}); // mod names in any letter case
    EXPECT_EQ(shared.exitCode, 0) << shared.err;
    // Case.odf and case.odf are one file under Wine.
    EXPECT_EQ(shared.out, "odf\\ships\\b.odf\nodf\\ships\\Case.odf\nsounds\\a.wav\nroot.txt\n");
    EXPECT_TRUE(shared.err.empty());

    const auto none = check({"Alpha", "Gamma"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "(Mods are compatable)\n");
}

TEST_F(CheckCommandTest, GameSide) {
    TempPrefix::writeFile(prefix.gameHost() / "odf/ships/fdestroy.odf", "x");
    put("Alpha", "odf/ships/fdestroy.odf");
    put("Alpha", "odf/ships/new.odf");
    for (const std::vector<std::string>& sides :
         {std::vector<std::string>{"Alpha", "--game"}, {"(Armada II Directory)", "Alpha"}}) {
        const auto r = check(sides);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "odf\\ships\\fdestroy.odf\n");
    }

    prefix.writeSystemReg("");
    const auto noGame = check({"Alpha", "--game"});
    EXPECT_EQ(noGame.exitCode, 1);
    EXPECT_EQ(noGame.err.rfind("pellor-cli: no game directory to compare with", 0), 0u)
        << noGame.err;
}

// After check a bare --game is its side, the game; the option that names
// the game for the run is --game=DIR there, or --game DIR before check.
TEST_F(CheckCommandTest, GameOptionBesideTheGameSide) {
    TempPrefix::writeFile(prefix.gameHost() / "odf/ships/fdestroy.odf", "x");
    const std::string second = "C:\\Games\\Second A2";
    TempPrefix::writeFile(prefix.host(second) / "Armada2.exe", "MZ");
    TempPrefix::writeFile(prefix.host(second) / "odf/ships/new.odf", "x");
    put("Alpha", "odf/ships/fdestroy.odf");
    put("Alpha", "odf/ships/new.odf");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases{
        {{"check", "Alpha", "--game"}, "odf\\ships\\fdestroy.odf\n"},
        {{"check", "Alpha", "--game", "--game=" + second}, "odf\\ships\\new.odf\n"},
        {{"check", "--game=" + second, "--game", "Alpha"}, "odf\\ships\\new.odf\n"},
        {{"--game", second, "check", "--game", "Alpha"}, "odf\\ships\\new.odf\n"},
    };
    for (const Case& c : cases) {
        const auto r = runProcess(PELLOR_CLI_PATH, c.args, env());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[1] << ' ' << c.args[2];
    }
    // A bare --game after check is a side, never the option taking a value.
    const auto three = check({"Alpha", "--game", second});
    EXPECT_EQ(three.exitCode, 2);
    EXPECT_EQ(three.err, "usage: pellor-cli check A B\n");
}

TEST_F(CheckCommandTest, SelectionErrorsAndUsage) {
    put("Alpha", "a.txt");
    struct Case {
        std::vector<std::string> sides;
        int exitCode;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"", ""}, 2, "pellor-cli: Please select two mods.\n"},
        {{"Alpha", "Alpha"}, 2, "pellor-cli: Please select two different mods.\n"},
        {{"Alpha", "ALPHA"}, 2, "pellor-cli: Please select two different mods.\n"},
        {{"--game", "--game"}, 2, "pellor-cli: Please select two different mods.\n"},
        {{"", "Alpha"}, 2, "pellor-cli: Please select a mod in the first box.\n"},
        {{"Alpha", ""}, 2, "pellor-cli: Please select a mod in the second box.\n"},
        {{"Alpha"}, 2, "usage: pellor-cli check A B\n"},
        {{"Alpha", "Missing"},
         1,
         "pellor-cli: no mod named 'Missing' in C:\\Program Files\\Activision\\Pellor\\mods\n"},
        {{"..", "Alpha"},
         1,
         "pellor-cli: no mod named '..' in C:\\Program Files\\Activision\\Pellor\\mods\n"},
    };
    for (const Case& c : cases) {
        const auto r = check(c.sides);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(CheckCommandTest, UnreadableFolderFailsWithTheWindowsMessage) {
    if (!NobodyAccess::available() || !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root and setpriv to run as an unprivileged user";
    }
    NobodyAccess::openToOthers(prefix.path());
    put("Alpha", "odf/ships/a.odf");
    put("Beta", "odf/ships/a.odf");
    fs::permissions(prefix.modsHost() / "Beta" / "odf" / "ships", fs::perms::none);
    std::vector<std::string> args{"--reuid=65534", "--regid=65534", "--clear-groups",
                                  PELLOR_CLI_PATH, "check",         "Alpha",
                                  "Beta"};
    const auto r = runProcess("/usr/bin/setpriv", args, env());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "pellor-cli: Error: Permission denied: C:\\Program Files\\Activision\\"
                     "Pellor\\mods\\Beta\\odf\\ships\\.\n");
    EXPECT_TRUE(r.out.empty());
}

} // namespace
} // namespace pellor::test
