// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WriteLock.h"

#include "core/FileSystemService.h"
#include "platform/PathMapper.h"
#include "support/RunProcess.h"
#include "support/StoppedRun.h"
#include "support/TempPrefix.h"
#include "ui/text/EngineTexts.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using pellor::FileSystemService;
using pellor::PathMapper;
using pellor::WriteActivity;
using pellor::WriteLock;
using pellor::test::ProcessResult;
using pellor::test::runProcess;
using pellor::test::Snapshot;
using pellor::test::snapshot;
using pellor::test::StoppedRun;
using pellor::test::TempPrefix;

namespace {

using Environment = std::map<std::string, std::string>;

// The test and the pellor-cli processes it starts share a runtime folder of
// their own, inside the prefix; the locks are the game's and the mods
// folder's, whatever that folder is.
class WriteLockTest : public ::testing::Test {
protected:
    WriteLockTest() : runtime(prefix.path() / "run") {
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        prefix.setInstallPath(TempPrefix::GameDirectory);
        TempPrefix::writeFile(prefix.gameHost() / "odf" / "a.odf", "game a");
        TempPrefix::writeFile(prefix.modsHost() / "M" / "odf" / "a.odf", "mod a");
    }
    ~WriteLockTest() override { unsetenv("XDG_RUNTIME_DIR"); }

    ProcessResult cli(const std::vector<std::string>& args) const {
        return runProcess(
            PELLOR_CLI_PATH, args,
            {{"WINEPREFIX", prefix.path().string()}, {"XDG_RUNTIME_DIR", runtime.string()}});
    }
    // A mod of `count` files in a folder of its own.
    void makeMod(const std::string& name, const std::string& folder, int count) const {
        for (int i = 0; i < count; ++i) {
            TempPrefix::writeFile(prefix.modsHost() / name / folder / (std::to_string(i) + ".dat"),
                                  std::string(4096, 'm'));
        }
    }

    TempPrefix prefix;
    fs::path runtime;
    FileSystemService files{PathMapper(prefix.path())};
};

TEST_F(WriteLockTest, EveryWritingCommandWaitsAndRefusesWhileAnotherPellorWrites) {
    // A live install elsewhere, with a temporary file of its own in the game.
    const WriteLock held(files, TempPrefix::GameDirectory, TempPrefix::PellorDirectory,
                         WriteActivity::Install, "X");
    ASSERT_TRUE(held.held()) << writeLockRefusal(held);
    const fs::path liveTemp = TempPrefix::writeFile(
        prefix.gameHost() / "odf" / ".pellor-tmp-4242-1", "half of another run's copy");
    const Snapshot game = snapshot(prefix.gameHost());
    const Snapshot mods = snapshot(prefix.modsHost());

    const std::vector<std::vector<std::string>> commands = {
        {"install", "M"}, {"uninstall", "M", "--force"}, {"remove", "M"}, {"new", "N"}};
    for (const auto& args : commands) {
        const ProcessResult r = cli(args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_EQ(r.err, "pellor-cli: another Pellor is installing 'X' into this game; try again "
                         "when it has finished\n")
            << args[0];
    }
    EXPECT_EQ(snapshot(prefix.gameHost()), game);
    EXPECT_EQ(snapshot(prefix.modsHost()), mods);
    EXPECT_TRUE(fs::exists(liveTemp));

    // Reading needs no lock.
    EXPECT_EQ(cli({"list"}).exitCode, 0);
}

// A lock that cannot be taken at all (a file where the mods folder should
// be) turns the command away too, saying why.
TEST_F(WriteLockTest, ALockThatCannotBeTakenRefusesWithItsReason) {
    fs::remove_all(prefix.modsHost());
    TempPrefix::writeFile(prefix.modsHost(), "not a folder");
    const ProcessResult r = cli({"new", "N"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("pellor-cli: cannot keep other Pellor processes out of this game: Not "
                          "a directory: ",
                          0),
              0u)
        << r.err;
    EXPECT_EQ(TempPrefix::readFile(prefix.modsHost()), "not a folder");
}

TEST_F(WriteLockTest, ALockLeftByAKilledProcessDoesNotBlock) {
    // Killed in the middle of its install, with the lock held and its note
    // left behind.
    const ProcessResult killed = runProcess(PELLOR_CLI_PATH, {"install", "M"},
                                            {{"WINEPREFIX", prefix.path().string()},
                                             {"XDG_RUNTIME_DIR", runtime.string()},
                                             {"LD_PRELOAD", PELLOR_KILL_PRELOAD},
                                             {"PELLOR_KILL_AT", "2"}});
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL);
    const fs::path note = prefix.modsHost() / ".pellor-lock";
    EXPECT_EQ(TempPrefix::readFile(note), "installing 'M' into this game");

    const WriteLock next(files, TempPrefix::GameDirectory, TempPrefix::PellorDirectory,
                         WriteActivity::Uninstall, "M", std::chrono::milliseconds(0));
    EXPECT_TRUE(next.held()) << writeLockRefusal(next);
    EXPECT_EQ(TempPrefix::readFile(note), "uninstalling 'M' from this game");
}

// The lock is the game's and the mods folder's own: a Pellor started from
// the desktop and one from cron, ssh or su (another runtime folder or none,
// another home, another temporary folder) still keep each other out.
TEST_F(WriteLockTest, PellorsOfOtherEnvironmentsKeepEachOtherOut) {
    makeMod("M", "odf", 50);
    const Snapshot before = snapshot(prefix.gameHost());
    const auto own = [&](const std::string& name) {
        const fs::path folder = prefix.path() / "env" / name;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        return folder.string();
    };
    const auto environment = [&](const std::string& runtimeFolder, const std::string& name) {
        return Environment{{"WINEPREFIX", prefix.path().string()},
                           {"XDG_RUNTIME_DIR", runtimeFolder},
                           {"XDG_CACHE_HOME", ""},
                           {"HOME", own("home-" + name)},
                           {"TMPDIR", own("tmp-" + name)}};
    };
    const Environment desktop = environment(own("run-desktop"), "desktop");
    const std::vector<Environment> others = {
        environment("", "cron"),                // no runtime folder at all
        environment(own("run-other"), "other"), // another one
    };

    StoppedRun install(PELLOR_CLI_PATH, PELLOR_KILL_PRELOAD, {"install", "M"}, desktop,
                       prefix.path() / "stopped");
    ASSERT_TRUE(install.stopped());
    const Snapshot halfway = snapshot(prefix.gameHost());
    for (const Environment& env : others) {
        const ProcessResult r = runProcess(PELLOR_CLI_PATH, {"uninstall", "M"}, env);
        EXPECT_EQ(r.exitCode, 1) << env.at("HOME");
        EXPECT_EQ(r.err, "pellor-cli: another Pellor is installing 'M' into this game; try again "
                         "when it has finished\n")
            << env.at("HOME");
    }
    EXPECT_EQ(snapshot(prefix.gameHost()), halfway);

    const ProcessResult installed = install.finish();
    EXPECT_EQ(installed.exitCode, 0) << installed.err;
    EXPECT_NE(installed.out.find("0 steps failed"), std::string::npos) << installed.out;
    const ProcessResult uninstalled = runProcess(PELLOR_CLI_PATH, {"uninstall", "M"}, others[0]);
    EXPECT_EQ(uninstalled.exitCode, 0) << uninstalled.err;
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
}

TEST_F(WriteLockTest, TwoInstallsOfDifferentModsAtOnceLoseNothing) {
    // Each mod replaces game files of its own folder: their new copies wait
    // as temporary files in the game until the saved copies are on disk.
    makeMod("A", "odf", 3000);
    makeMod("B", "sounds", 3000);
    for (int i = 0; i < 3000; ++i) {
        TempPrefix::writeFile(prefix.gameHost() / "odf" / (std::to_string(i) + ".dat"), "game");
        TempPrefix::writeFile(prefix.gameHost() / "sounds" / (std::to_string(i) + ".dat"), "game");
    }
    const Snapshot before = snapshot(prefix.gameHost());

    ProcessResult a;
    std::thread first([&] { a = cli({"install", "A"}); });
    // B starts once A's temporary files are in the game.
    const auto seenTemp = [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(prefix.gameHost() / "odf", ec)) {
            if (e.path().filename().string().starts_with(".pellor-tmp-")) {
                return true;
            }
        }
        return false;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seenTemp() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
    const ProcessResult b = cli({"install", "B"});
    first.join();

    // A ran to its end without a failed step; B either did too after A, or
    // was turned away before it touched anything.
    EXPECT_EQ(a.exitCode, 0) << a.err;
    EXPECT_NE(a.out.find("0 steps failed"), std::string::npos) << a.out;
    EXPECT_EQ(cli({"uninstall", "A"}).exitCode, 0);
    if (b.exitCode == 0) {
        EXPECT_NE(b.out.find("0 steps failed"), std::string::npos) << b.out;
        EXPECT_EQ(cli({"uninstall", "B"}).exitCode, 0);
    } else {
        EXPECT_EQ(b.exitCode, 1);
        EXPECT_NE(b.err.find("another Pellor is installing 'A'"), std::string::npos) << b.err;
    }
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
}

} // namespace
