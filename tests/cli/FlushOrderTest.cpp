// SPDX-License-Identifier: GPL-3.0-or-later
// What a power cut would find: pellor-cli runs with the shim logging every
// step that changes a file and every flush, while another program keeps the
// same disk busy, and the log must show each step's preconditions on disk
// before the step, and no flush of the whole file system.
#include "support/RunProcess.h"
#include "support/TempPrefix.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using pellor::test::ProcessResult;
using pellor::test::runProcess;
using pellor::test::snapshot;
using pellor::test::TempPrefix;

namespace {

// Another program writing and rewriting a large file on the same file
// system until it is stopped, so that there is always data of someone
// else's waiting to go to disk.
class BusyWriter {
public:
    explicit BusyWriter(const fs::path& file) {
        const std::string script = "while :; do dd if=/dev/zero of='" + file.string() +
                                   "' bs=1M count=64 conv=notrunc 2>/dev/null; done";
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
        // setpgid: the loop and its dd are stopped together.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        if (posix_spawn(&m_pid, "/bin/sh", nullptr, &attr, const_cast<char**>(argv), environ) !=
            0) {
            m_pid = -1;
        }
        posix_spawnattr_destroy(&attr);
    }
    ~BusyWriter() {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    BusyWriter(const BusyWriter&) = delete;
    BusyWriter& operator=(const BusyWriter&) = delete;

    bool running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = -1;
};

struct Step {
    std::string what;
    std::string first;
    std::string second;
};

std::vector<Step> readLog(const fs::path& file) {
    std::vector<Step> steps;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        Step s;
        const auto a = line.find(' ');
        s.what = line.substr(0, a);
        if (a != std::string::npos) {
            // Paths in the fixture hold no spaces but the ones of the game's
            // own folder names, so split at " /".
            const std::string rest = line.substr(a + 1);
            const auto b = rest.find(" /");
            s.first = rest.substr(0, b);
            if (b != std::string::npos) {
                s.second = rest.substr(b + 1);
            }
        }
        steps.push_back(std::move(s));
    }
    return steps;
}

// The first step at or after `from` that is `what` on `first` (and on
// `second` when given); steps.size() when there is none. "bytes" stands for
// either way of waiting for a file's bytes: its own flush, or its write-back
// when the flush of its folder follows.
std::size_t find(const std::vector<Step>& steps, std::size_t from, const std::string& what,
                 const std::string& first, const std::string& second = {}) {
    for (std::size_t i = from; i < steps.size(); ++i) {
        const bool bytes =
            what == "bytes" && (steps[i].what == "fdatasync" || steps[i].what == "written");
        if ((steps[i].what == what || bytes) && steps[i].first == first &&
            (second.empty() || steps[i].second == second)) {
            return i;
        }
    }
    return steps.size();
}

class FlushOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefix.setInstallPath(TempPrefix::GameDirectory);
        // Over the root and three known folders, half of the mod's files
        // replacing game files and half new, so that several threads work.
        for (const char* folder : {"", "odf/ships/", "bitmaps/main/", "sounds/"}) {
            for (int k = 0; k < 12; ++k) {
                const std::string rel = std::string(folder) + "file" + std::to_string(k) + ".dat";
                const std::string bytes(static_cast<std::size_t>(1000 + 300 * k),
                                        static_cast<char>('a' + k % 26));
                if (k % 2 == 0) {
                    TempPrefix::writeFile(prefix.gameHost() / rel, "game " + bytes);
                    replaced.push_back(rel);
                } else {
                    added.push_back(rel);
                }
                TempPrefix::writeFile(prefix.modsHost() / "M" / rel, "mod " + bytes);
            }
        }
        game = fs::canonical(prefix.gameHost()).string();
        modFolder = fs::canonical(prefix.modsHost() / "M").string();
        backup = modFolder + "/Backup";
    }

    std::vector<Step> run(const std::string& verb) {
        const fs::path log = prefix.path() / (verb + ".log");
        const ProcessResult r = runProcess(PELLOR_CLI_PATH, {verb, "M", "--quiet"},
                                           {{"WINEPREFIX", prefix.path().string()},
                                            {"LD_PRELOAD", PELLOR_KILL_PRELOAD},
                                            {"PELLOR_FLUSH_LOG", log.string()}});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<Step> steps = readLog(log);
        for (const Step& s : steps) {
            EXPECT_TRUE(s.what != "syncfs" && s.what != "sync")
                << verb << " flushed the whole file system: " << s.what << " " << s.first;
        }
        return steps;
    }

    static std::string parentOf(const std::string& root, const std::string& rel) {
        const auto slash = rel.rfind('/');
        return slash == std::string::npos ? root : root + "/" + rel.substr(0, slash);
    }

    TempPrefix prefix;
    std::vector<std::string> replaced;
    std::vector<std::string> added;
    std::string game;
    std::string modFolder;
    std::string backup;
};

TEST_F(FlushOrderTest, WithTheDiskBusyEachStepWaitsForItsOwnFilesAndFoldersOnly) {
    const auto gameBefore = snapshot(prefix.gameHost());
    const auto modBefore = snapshot(prefix.modsHost() / "M");
    const BusyWriter busy(prefix.path() / "busy.dat");
    ASSERT_TRUE(busy.running());

    const std::vector<Step> install = run("install");
    ASSERT_FALSE(install.empty());
    {
        // Backup appears in one step with its record on disk: both files'
        // bytes and the staging folder's entries before the rename, the mod
        // folder's entry before anything in the game changes.
        const std::string staging = modFolder + "/.pellor-Backup-new";
        const std::size_t appears = find(install, 0, "rename", staging, backup);
        ASSERT_LT(appears, install.size());
        for (const char* file : {"/.pellor-added", "/.pellor-order"}) {
            EXPECT_LT(find(install, 0, "bytes", staging + file), appears) << file;
        }
        EXPECT_LT(find(install, 0, "fsync", staging), appears);
        // The ledger holds the install before its Backup does: its new bytes
        // and its name are on disk first.
        const std::string pellorDir = fs::path(modFolder).parent_path().parent_path().string();
        const auto ledger = std::find_if(install.begin(), install.end(), [&](const Step& s) {
            return s.what == "rename" && s.second == pellorDir + "/.pellor-ledger";
        });
        ASSERT_NE(ledger, install.end());
        const auto kept = static_cast<std::size_t>(ledger - install.begin());
        EXPECT_LT(find(install, 0, "fsync", ledger->first), kept);
        EXPECT_LT(find(install, kept, "fsync", pellorDir), appears);
        const auto change = std::find_if(install.begin(), install.end(), [&](const Step& s) {
            const std::string& into = s.what == "link" ? s.first : s.second;
            return (s.what == "link" || s.what == "rename") && into.starts_with(game + "/");
        });
        ASSERT_NE(change, install.end());
        EXPECT_LT(find(install, appears, "fsync", modFolder),
                  static_cast<std::size_t>(change - install.begin()));
    }
    for (const std::string& rel : replaced) {
        SCOPED_TRACE("install, replaced " + rel);
        // The saved copy is a second name in Backup, and that name is on
        // disk before the game's name goes to the mod's file, whose bytes
        // are written before that too.
        const std::size_t link = find(install, 0, "link", backup + "/" + rel);
        ASSERT_LT(link, install.size());
        const std::size_t named = find(install, link, "fsync", parentOf(backup, rel));
        const auto replace = std::find_if(install.begin(), install.end(), [&](const Step& s) {
            return s.what == "rename" && s.second == game + "/" + rel;
        });
        ASSERT_NE(replace, install.end());
        const auto at = static_cast<std::size_t>(replace - install.begin());
        EXPECT_LT(named, at);
        EXPECT_LT(find(install, 0, "bytes", replace->first), at);
        // And the folder's entry is flushed after it.
        EXPECT_LT(find(install, at, "fsync", parentOf(game, rel)), install.size());
    }
    for (const std::string& rel : added) {
        SCOPED_TRACE("install, added " + rel);
        // A new file goes in at once; its bytes and its name are on disk
        // by the end.
        const std::size_t link = find(install, 0, "link", game + "/" + rel);
        ASSERT_LT(link, install.size());
        const std::size_t written = find(install, link, "bytes", game + "/" + rel);
        ASSERT_LT(written, install.size());
        EXPECT_LT(find(install, written, "fsync", parentOf(game, rel)), install.size());
    }

    const std::vector<Step> uninstall = run("uninstall");
    const std::size_t retire =
        find(uninstall, 0, "rename", backup, modFolder + "/.pellor-Backup-old");
    ASSERT_LT(retire, uninstall.size());
    for (const std::string& rel : replaced) {
        SCOPED_TRACE("uninstall, restored " + rel);
        // The saved copy goes back in one step, and is on disk under the
        // game's name before Backup stops being Backup.
        const std::size_t back = find(uninstall, 0, "rename", backup + "/" + rel, game + "/" + rel);
        ASSERT_LT(back, retire);
        EXPECT_LT(find(uninstall, back, "fsync", parentOf(game, rel)), retire);
    }
    for (const std::string& rel : added) {
        SCOPED_TRACE("uninstall, deleted " + rel);
        const std::size_t gone = find(uninstall, 0, "unlink", game + "/" + rel);
        ASSERT_LT(gone, retire);
        EXPECT_LT(find(uninstall, gone, "fsync", parentOf(game, rel)), retire);
    }
    // Backup's last state is on disk before it is deleted.
    EXPECT_LT(find(uninstall, retire, "fsync", modFolder), uninstall.size());

    EXPECT_TRUE(busy.running());
    EXPECT_EQ(snapshot(prefix.gameHost()), gameBefore);
    EXPECT_EQ(snapshot(prefix.modsHost() / "M"), modBefore);
}

} // namespace
