// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RunProcess.h"
#include "support/TempPrefix.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <signal.h>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using pellor::test::ProcessResult;
using pellor::test::runProcess;
using pellor::test::Snapshot;
using pellor::test::snapshot;
using pellor::test::TempPrefix;

namespace {

// A game and a mod that replaces half of what it touches and adds the rest,
// over the root and three known folders, one game file read-only.
std::unique_ptr<TempPrefix> makeFixture() {
    auto p = std::make_unique<TempPrefix>();
    p->setInstallPath(TempPrefix::GameDirectory);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 300);
    const char* folders[] = {"", "odf/ships/", "bitmaps/main/", "sounds/"};
    int i = 0;
    for (const char* folder : folders) {
        for (int k = 0; k < 10; ++k, ++i) {
            const std::string name = std::string(folder) + "file" + std::to_string(k) + ".dat";
            const std::string bytes(static_cast<std::size_t>(100 + 700 * i), char('a' + i % 26));
            if (k % 2 == 0) {
                const fs::path g = TempPrefix::writeFile(p->gameHost() / name, "game " + bytes);
                fs::last_write_time(g, old + std::chrono::minutes(i));
            }
            TempPrefix::writeFile(p->modsHost() / "M" / name, "mod " + bytes);
        }
        // A game file the mod does not touch.
        const fs::path other =
            TempPrefix::writeFile(p->gameHost() / (std::string(folder) + "untouched.dat"), "own");
        fs::last_write_time(other, old);
    }
    TempPrefix::setReadOnly(p->gameHost() / "odf" / "ships" / "file0.dat");
    TempPrefix::writeFile(p->modsHost() / "M" / "ModInfo.txt", "info");
    return p;
}

// Two mods over one game: L replaces game files and adds files, U, installed
// after it, replaces some of each (one in other letter case) and adds its own.
std::unique_ptr<TempPrefix> makeOverlapFixture() {
    auto p = std::make_unique<TempPrefix>();
    p->setInstallPath(TempPrefix::GameDirectory);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 300);
    for (const char* folder : {"", "odf/ships/"}) {
        for (int k = 0; k < 6; ++k) {
            const std::string name = std::string(folder) + "file" + std::to_string(k) + ".dat";
            if (k % 2 == 0) {
                const fs::path g = TempPrefix::writeFile(p->gameHost() / name, "game " + name);
                fs::last_write_time(g, old + std::chrono::minutes(k));
            }
            TempPrefix::writeFile(p->modsHost() / "L" / name, "L " + name);
            if (k < 4) {
                const std::string spelled = k == 1 ? std::string(folder) + "FILE1.DAT" : name;
                TempPrefix::writeFile(p->modsHost() / "U" / spelled, "U " + name);
            }
        }
        TempPrefix::writeFile(p->modsHost() / "U" / (std::string(folder) + "own.dat"), "U own");
    }
    return p;
}

// A folder's files by name without regard to letter case, bytes only.
std::map<std::string, std::string> contents(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& [rel, file] : snapshot(root)) {
        std::string key = rel;
        for (char& c : key) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        out[key] = file.first;
    }
    return out;
}

class CrashTest : public ::testing::Test {
protected:
    static ProcessResult cli(const TempPrefix& p, const std::vector<std::string>& args,
                             std::map<std::string, std::string> env = {}) {
        env["WINEPREFIX"] = p.path().string();
        return runProcess(PELLOR_CLI_PATH, args, env);
    }

    // How many steps the shim sees in one undisturbed run.
    static long countSteps(const TempPrefix& p, const std::vector<std::string>& args) {
        const fs::path countFile = p.path() / "steps";
        const ProcessResult r =
            cli(p, args,
                {{"LD_PRELOAD", PELLOR_KILL_PRELOAD}, {"PELLOR_KILL_COUNT", countFile.string()}});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return std::stol(TempPrefix::readFile(countFile));
    }

    // Kill points spread over the whole run, at least `wanted` of them.
    static std::vector<long> killPoints(long steps, long wanted) {
        std::vector<long> points;
        const long stride = std::max(1L, steps / wanted);
        for (long k = 1; k <= steps; k += stride) {
            points.push_back(k);
        }
        return points;
    }

    // After the kill, uninstall again: the game is what it was before.
    static void expectRecovered(const TempPrefix& p, const Snapshot& gameBefore,
                                const Snapshot& modBefore, long k) {
        SCOPED_TRACE("killed at step " + std::to_string(k));
        const ProcessResult again = cli(p, {"uninstall", "M", "--quiet"});
        // A mod the kill left without Backup is refused as not installed.
        EXPECT_TRUE(again.exitCode == 0 || again.err.starts_with("pellor-cli: M is not installed"))
            << again.err;
        EXPECT_EQ(snapshot(p.gameHost()), gameBefore);
        EXPECT_EQ(snapshot(p.modsHost() / "M"), modBefore);
    }
};

TEST_F(CrashTest, KilledInstallIsUndoneByUninstall) {
    long steps = 0;
    {
        auto p = makeFixture();
        steps = countSteps(*p, {"install", "M", "--quiet"});
    }
    const std::vector<long> points = killPoints(steps, 40);
    ASSERT_GE(points.size(), 30u) << steps << " steps";
    for (long k : points) {
        auto p = makeFixture();
        const Snapshot game = snapshot(p->gameHost());
        const Snapshot mod = snapshot(p->modsHost() / "M");
        const ProcessResult r =
            cli(*p, {"install", "M", "--quiet"},
                {{"LD_PRELOAD", PELLOR_KILL_PRELOAD}, {"PELLOR_KILL_AT", std::to_string(k)}});
        ASSERT_EQ(r.exitCode, 128 + SIGKILL) << "step " << k << " of " << steps << ": " << r.err;
        expectRecovered(*p, game, mod, k);
    }
}

TEST_F(CrashTest, KilledUninstallIsFinishedByUninstall) {
    long steps = 0;
    {
        auto p = makeFixture();
        ASSERT_EQ(cli(*p, {"install", "M", "--quiet"}).exitCode, 0);
        steps = countSteps(*p, {"uninstall", "M", "--quiet"});
    }
    const std::vector<long> points = killPoints(steps, 40);
    ASSERT_GE(points.size(), 30u) << steps << " steps";
    for (long k : points) {
        auto p = makeFixture();
        const Snapshot game = snapshot(p->gameHost());
        const Snapshot mod = snapshot(p->modsHost() / "M");
        ASSERT_EQ(cli(*p, {"install", "M", "--quiet"}).exitCode, 0);
        const ProcessResult r =
            cli(*p, {"uninstall", "M", "--quiet"},
                {{"LD_PRELOAD", PELLOR_KILL_PRELOAD}, {"PELLOR_KILL_AT", std::to_string(k)}});
        ASSERT_EQ(r.exitCode, 128 + SIGKILL) << "step " << k << " of " << steps << ": " << r.err;
        expectRecovered(*p, game, mod, k);
    }
}

// Uninstalling the lower of two overlapping mods hands the paths the upper
// one covers over to it; killed anywhere, running it again finishes it and
// leaves the upper mod's Backup able to give the game back exactly.
TEST_F(CrashTest, KilledHandOverIsFinishedByUninstall) {
    long steps = 0;
    std::map<std::string, std::string> onlyUpper;
    {
        auto p = makeOverlapFixture();
        ASSERT_EQ(cli(*p, {"install", "U", "--quiet"}).exitCode, 0);
        onlyUpper = contents(p->gameHost());
    }
    {
        auto p = makeOverlapFixture();
        ASSERT_EQ(cli(*p, {"install", "L", "--quiet"}).exitCode, 0);
        ASSERT_EQ(cli(*p, {"install", "U", "--quiet"}).exitCode, 0);
        steps = countSteps(*p, {"uninstall", "L", "--quiet"});
    }
    ASSERT_GE(steps, 20) << steps << " steps";
    for (long k = 1; k <= steps; ++k) {
        SCOPED_TRACE("killed at step " + std::to_string(k));
        auto p = makeOverlapFixture();
        const Snapshot game = snapshot(p->gameHost());
        const Snapshot lower = snapshot(p->modsHost() / "L");
        const Snapshot upper = snapshot(p->modsHost() / "U");
        ASSERT_EQ(cli(*p, {"install", "L", "--quiet"}).exitCode, 0);
        ASSERT_EQ(cli(*p, {"install", "U", "--quiet"}).exitCode, 0);
        const ProcessResult r =
            cli(*p, {"uninstall", "L", "--quiet"},
                {{"LD_PRELOAD", PELLOR_KILL_PRELOAD}, {"PELLOR_KILL_AT", std::to_string(k)}});
        ASSERT_EQ(r.exitCode, 128 + SIGKILL) << r.err;
        const ProcessResult again = cli(*p, {"uninstall", "L", "--quiet"});
        EXPECT_TRUE(again.exitCode == 0 || again.err.starts_with("pellor-cli: L is not installed"))
            << again.err;
        EXPECT_EQ(snapshot(p->modsHost() / "L"), lower);
        EXPECT_EQ(contents(p->gameHost()), onlyUpper);
        const ProcessResult last = cli(*p, {"uninstall", "U", "--quiet"});
        EXPECT_EQ(last.exitCode, 0) << last.err;
        EXPECT_EQ(snapshot(p->gameHost()), game);
        EXPECT_EQ(snapshot(p->modsHost() / "U"), upper);
    }
}

} // namespace
