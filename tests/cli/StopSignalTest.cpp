// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT and SIGTERM while pellor-cli writes: the work stops where the game
// is whole, the install undone, the uninstall kept to be run again.
#include "support/RunProcess.h"
#include "support/StoppedRun.h"
#include "support/TempPrefix.h"
#include "support/ZipFiles.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using pellor::test::ProcessResult;
using pellor::test::runProcess;
using pellor::test::Snapshot;
using pellor::test::snapshot;
using pellor::test::StoppedRun;
using pellor::test::TempPrefix;
using pellor::test::writeZip;

namespace {

// More files than one batch of saved copies (2,000), so that the install
// meets the stop between two batches, with files of the mod in the game.
constexpr int Replaced = 1200;
constexpr int Added = 1300;

class StopSignalTest : public ::testing::Test {
protected:
    StopSignalTest() {
        prefix.setInstallPath(TempPrefix::GameDirectory);
        for (int i = 0; i < Replaced; ++i) {
            prefix.writeGameFile("odf/r" + std::to_string(i) + ".odf", "game's own");
            TempPrefix::writeFile(mod() / "odf" / ("r" + std::to_string(i) + ".odf"), "mod's");
        }
        for (int i = 0; i < Added; ++i) {
            TempPrefix::writeFile(mod() / "sod" / ("a" + std::to_string(i) + ".sod"), "mod's");
        }
    }
    fs::path mod() const { return prefix.modsHost() / "M"; }
    std::map<std::string, std::string> env() const {
        return {{"WINEPREFIX", prefix.path().string()}};
    }
    ProcessResult cli(std::vector<std::string> args) const {
        return runProcess(PELLOR_CLI_PATH, args, env());
    }
    // The command stopped at its file step `at`, sent `signal`, and continued.
    ProcessResult signalled(std::vector<std::string> args, long at, int signal) const {
        StoppedRun run(PELLOR_CLI_PATH, PELLOR_KILL_PRELOAD, args, env(), prefix.path() / "said",
                       at);
        EXPECT_TRUE(run.stopped());
        run.signal(signal);
        return run.finish();
    }

    TempPrefix prefix;
};

TEST_F(StopSignalTest, AnInstallStoppedBySignalIsUndone) {
    const Snapshot before = snapshot(prefix.gameHost());
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal);
        // Well inside the first batch's copies.
        const ProcessResult r = signalled({"install", "M", "--quiet"}, 400, signal);
        EXPECT_EQ(r.exitCode, status) << r.err;
        EXPECT_NE(r.err.find("stopped by a signal: the install was undone"), std::string::npos)
            << r.err;
        EXPECT_EQ(snapshot(prefix.gameHost()), before);
        EXPECT_FALSE(fs::exists(mod() / "Backup"));
        EXPECT_EQ(cli({"list"}).out, "M\n");
    }
}

TEST_F(StopSignalTest, AnUninstallStoppedBySignalStaysToBeRunAgain) {
    const Snapshot before = snapshot(prefix.gameHost());
    ASSERT_EQ(cli({"install", "M"}).exitCode, 0);
    // Among the deletions of the added files: the restore is not begun.
    const ProcessResult r = signalled({"uninstall", "M"}, 50, SIGINT);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("M is still installed; run the uninstall again to finish it"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(cli({"list"}).out, "M\tinstalled\n");
    EXPECT_EQ(TempPrefix::readFile(prefix.gameHost() / "odf" / "r0.odf"), "mod's");
    ASSERT_EQ(cli({"uninstall", "M"}).exitCode, 0);
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
}

// An add stopped while it unpacks leaves no folder, hidden or not.
TEST_F(StopSignalTest, AnAddStoppedBySignalLeavesNoFolder) {
    std::map<std::string, std::string> entries;
    for (int i = 0; i < 400; ++i) {
        entries["Fleet/odf/u" + std::to_string(i) + ".odf"] = "unit";
    }
    const fs::path zip = prefix.path() / "Fleet.zip";
    ASSERT_EQ(writeZip(zip, entries), "");
    const ProcessResult r = signalled({"add", zip.string(), "--quiet"}, 40, SIGINT);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("stopped by a signal: no mod was added"), std::string::npos) << r.err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(prefix.modsHost())) {
        left.push_back(e.path().filename().string());
    }
    std::erase(left, std::string(".pellor-lock"));
    EXPECT_EQ(left, std::vector<std::string>{"M"});
    EXPECT_TRUE(cli({"add", zip.string(), "--quiet"}).out.starts_with("add: Fleet\n"));
}

} // namespace
