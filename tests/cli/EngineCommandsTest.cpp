// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/EndlessFiles.h"
#include "support/RunProcess.h"
#include "support/TempPrefix.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using pellor::test::EndlessKind;
using pellor::test::endlessKinds;
using pellor::test::endlessName;
using pellor::test::makeEndless;
using pellor::test::ProcessResult;
using pellor::test::runProcess;
using pellor::test::Snapshot;
using pellor::test::snapshot;
using pellor::test::TempPrefix;

namespace {

class EngineCommandsTest : public ::testing::Test {
protected:
    EngineCommandsTest() {
        prefix.setInstallPath(TempPrefix::GameDirectory);
        TempPrefix::writeFile(prefix.gameHost() / "odf" / "a.odf", "game a");
        TempPrefix::writeFile(mod("M") / "odf" / "a.odf", "mod a");
        TempPrefix::writeFile(mod("M") / "odf" / "b.odf", "mod b");
        TempPrefix::writeFile(mod("M") / "ModInfo.txt", "info");
    }
    fs::path mod(const std::string& name) const { return prefix.modsHost() / name; }
    ProcessResult cli(std::vector<std::string> args) const {
        return runProcess(PELLOR_CLI_PATH, args, {{"WINEPREFIX", prefix.path().string()}});
    }
    std::string gameText(const std::string& rel) const {
        return TempPrefix::readFile(prefix.gameHost() / rel);
    }

    TempPrefix prefix;
};

TEST_F(EngineCommandsTest, InstallReinstallAndUninstallPrintOneSummaryLine) {
    ProcessResult r = cli({"install", "M"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "install M: 2 files copied, 1 saved, 0 restored, 0 deleted, 0 steps failed\n");
    EXPECT_EQ(r.err, ""); // no bar when standard error is no terminal
    EXPECT_EQ(gameText("odf/a.odf"), "mod a");
    EXPECT_TRUE(fs::is_directory(mod("M") / "Backup"));

    // Installing again takes the earlier installation out first.
    TempPrefix::writeFile(mod("M") / "odf" / "a.odf", "mod a v2");
    r = cli({"install", "M", "--quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "install M: 2 files copied, 1 saved, 1 restored, 1 deleted, 0 steps failed\n");
    EXPECT_EQ(TempPrefix::readFile(mod("M") / "Backup" / "odf" / "a.odf"), "game a");

    r = cli({"uninstall", "M"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "uninstall M: 0 files copied, 0 saved, 1 restored, 1 deleted, 0 steps failed\n");
    EXPECT_EQ(gameText("odf/a.odf"), "game a");
    EXPECT_FALSE(fs::exists(prefix.gameHost() / "odf" / "b.odf"));
    EXPECT_FALSE(fs::exists(mod("M") / "Backup"));
}

TEST_F(EngineCommandsTest, UninstallOfAModThatIsNotInstalledNeedsForce) {
    TempPrefix::writeFile(prefix.gameHost() / "odf" / "b.odf", "game b");
    ProcessResult r = cli({"uninstall", "M"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.starts_with("pellor-cli: M is not installed")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
    EXPECT_EQ(gameText("odf/b.odf"), "game b");

    // Only what holds the mod's bytes goes: nothing can be given back.
    TempPrefix::writeFile(prefix.gameHost() / "odf" / "b.odf", "mod b");
    r = cli({"uninstall", "M", "--force", "--quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "uninstall M: 0 files copied, 0 saved, 0 restored, 1 deleted, 0 steps failed\n");
    EXPECT_EQ(gameText("odf/a.odf"), "game a");
    EXPECT_FALSE(fs::exists(prefix.gameHost() / "odf" / "b.odf"));
}

// A second copy of the game: a mod installed into one is shown as installed
// into it from the other, and is never undone there.
TEST_F(EngineCommandsTest, AModIsUndoneOnlyInTheGameItWentInto) {
    const std::string copy = "C:\\Games\\Armada II copy";
    TempPrefix::writeFile(prefix.host(copy) / "odf" / "a.odf", "copy's a");
    ASSERT_EQ(cli({"install", "M"}).exitCode, 0);
    const Snapshot first = snapshot(prefix.gameHost());
    prefix.setInstallPath(copy);
    const Snapshot second = snapshot(prefix.host(copy));

    EXPECT_EQ(cli({"list"}).out,
              "M\tinstalled into " + std::string(TempPrefix::GameDirectory) + "\n");
    EXPECT_EQ(cli({"status"}).out, "no mod is installed\nM: installed into " +
                                       std::string(TempPrefix::GameDirectory) + "\n");
    const std::string refusal =
        "pellor-cli: M is installed into " + std::string(TempPrefix::GameDirectory) +
        ", not into the game directory in use (" + copy + "); run it again with --game \"" +
        std::string(TempPrefix::GameDirectory) + "\"\n";
    for (const std::vector<std::string>& command : {std::vector<std::string>{"uninstall", "M"},
                                                    {"uninstall", "M", "--force"},
                                                    {"install", "M"},
                                                    {"remove", "M"}}) {
        const ProcessResult r = cli(command);
        EXPECT_EQ(r.exitCode, 1) << command.front();
        EXPECT_EQ(r.err, refusal);
    }
    EXPECT_EQ(cli({"uninstall", "--all"}).out, "uninstall --all: no mod is installed\n");
    EXPECT_EQ(snapshot(prefix.gameHost()), first);
    EXPECT_EQ(snapshot(prefix.host(copy)), second);

    prefix.setInstallPath(TempPrefix::GameDirectory);
    ASSERT_EQ(cli({"uninstall", "M"}).exitCode, 0);
    EXPECT_EQ(gameText("odf/a.odf"), "game a");
}

TEST_F(EngineCommandsTest, FailedStepsExitOneWithTheirReasons) {
    ASSERT_EQ(cli({"install", "M"}).exitCode, 0);
    fs::rename(prefix.gameHost() / "odf", prefix.gameHost() / "odf-away");
    ProcessResult r = cli({"uninstall", "M"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("pellor-cli: uninstall M: 0 files copied, 0 saved, 0 restored, "
                                  "0 deleted, 2 steps failed (Cannot restore odf\\a.odf: "))
        << r.err;
    EXPECT_NE(r.err.find("Backup kept"), std::string::npos);
    EXPECT_TRUE(fs::exists(mod("M") / "Backup" / "odf" / "a.odf"));
}

// A pipe in a mod is one failed step, not an install that waits for ever.
TEST_F(EngineCommandsTest, PipeInAModIsAFailedStep) {
    ASSERT_EQ(mkfifo((mod("M") / "odf" / "pipe.odf").c_str(), 0644), 0);
    const ProcessResult r = cli({"install", "M", "--quiet"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "pellor-cli: install M: 2 files copied, 1 saved, 0 restored, 0 deleted, 1 "
                     "steps failed (Cannot copy odf\\pipe.odf: Not a file: C:\\Program "
                     "Files\\Activision\\Pellor\\mods\\M\\odf\\pipe.odf)\n");
    EXPECT_EQ(gameText("odf/a.odf"), "mod a");
}

TEST_F(EngineCommandsTest, RemoveUninstallsFirstAndNewChecksTheName) {
    ASSERT_EQ(cli({"install", "M"}).exitCode, 0);
    ProcessResult r = cli({"remove", "M"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(mod("M")));
    EXPECT_EQ(gameText("odf/a.odf"), "game a");

    r = cli({"new", "Fresh"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(mod("Fresh")));
    const std::pair<const char*, const char*> refused[] = {
        {"fresh", "pellor-cli: Folder already exists.\n"},
        {"..", "pellor-cli: Invalid name.\n"},
        {"a/b", "pellor-cli: Invalid name.\n"},
    };
    for (const auto& [name, message] : refused) {
        r = cli({"new", name});
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_EQ(r.err, message) << name;
    }
}

// A Backup the mod came with is no install: not listed as one, not
// uninstalled by install or remove, and moved aside before an install.
// A friend's installed mod folder, copied into this library: its Backup and
// record are as real as Pellor makes them, but the ledger here never held
// them, so nothing of the friend's game comes into this one.
TEST_F(EngineCommandsTest, AFriendsInstalledModFolderIsNoInstallHere) {
    TempPrefix friends;
    friends.setInstallPath(TempPrefix::GameDirectory);
    TempPrefix::writeFile(friends.gameHost() / "odf" / "a.odf", "friend's a");
    fs::create_directories(friends.modsHost());
    fs::copy(mod("M"), friends.modsHost() / "M", fs::copy_options::recursive);
    ASSERT_EQ(
        runProcess(PELLOR_CLI_PATH, {"install", "M"}, {{"WINEPREFIX", friends.path().string()}})
            .exitCode,
        0);
    fs::remove_all(mod("M"));
    fs::copy(friends.modsHost() / "M", mod("M"), fs::copy_options::recursive);
    TempPrefix::writeFile(prefix.gameHost() / "odf" / "b.odf", "game b");
    const Snapshot before = snapshot(prefix.gameHost());

    EXPECT_EQ(cli({"list"}).out, "M\n");
    ProcessResult r = cli({"install", "M", "--quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("install M: its Backup was not made by Pellor; renamed to "
                                  "\"Backup (not made by Pellor)\""))
        << r.out;
    EXPECT_EQ(cli({"list"}).out, "M\tinstalled\n");
    r = cli({"uninstall", "M"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    r = cli({"remove", "M"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
}

TEST_F(EngineCommandsTest, BackupTheModCameWithIsNoInstall) {
    TempPrefix::writeFile(prefix.gameHost() / "odf" / "b.odf", "game b");
    TempPrefix::writeFile(mod("M") / "Backup" / "odf" / "a.odf", "author's a");
    TempPrefix::writeFile(mod("F") / "odf" / "a.odf", "mod a");
    TempPrefix::writeFile(mod("F") / "Backup", "a file");

    EXPECT_EQ(cli({"list"}).out, "F\nM\n");
    ProcessResult r = cli({"uninstall", "M"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.starts_with("pellor-cli: M is not installed (its Backup was not made by "
                                  "Pellor); --force"))
        << r.err;

    r = cli({"remove", "F"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "remove F: 0 files copied, 0 saved, 0 restored, 1 deleted, 0 steps failed\n");
    EXPECT_EQ(gameText("odf/a.odf"), "game a");

    r = cli({"install", "M", "--quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "install M: its Backup was not made by Pellor; renamed to \"Backup (not made "
                     "by Pellor)\" and not used\n"
                     "install M: 2 files copied, 2 saved, 0 restored, 0 deleted, 0 steps failed\n");
    EXPECT_EQ(TempPrefix::readFile(mod("M") / "Backup" / "odf" / "a.odf"), "game a");
    EXPECT_EQ(cli({"list"}).out, "M\tinstalled\n");
    r = cli({"uninstall", "M"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(gameText("odf/a.odf"), "game a");
    EXPECT_EQ(gameText("odf/b.odf"), "game b");
    EXPECT_EQ(TempPrefix::readFile(mod("M") / "Backup (not made by Pellor)" / "odf" / "a.odf"),
              "author's a");
}

// A Backup whose list of added files never ends (a FIFO, a link to
// /dev/zero, a sparse 1 TB file): nothing waits on it or reads it whole.
// Uninstall, install over it and removal fail with the reason and change
// nothing; with the list back, uninstall finishes.
TEST_F(EngineCommandsTest, AddedListThatNeverEndsFailsWithItsReason) {
    const fs::path list = mod("M") / "Backup" / ".pellor-added";
    const std::string where =
        ": C:\\Program Files\\Activision\\Pellor\\mods\\M\\Backup\\.pellor-added";
    for (const EndlessKind kind : endlessKinds()) {
        SCOPED_TRACE(endlessName(kind));
        ASSERT_EQ(cli({"install", "M"}).exitCode, 0);
        const std::string bytes = TempPrefix::readFile(list);
        makeEndless(list, kind);
        const std::string reason =
            std::string(kind == EndlessKind::Sparse ? "File too large" : "Not a regular file") +
            where;
        const auto game = snapshot(prefix.gameHost());
        const auto saved = snapshot(mod("M") / "Backup" / "odf");
        for (const char* command : {"uninstall", "install", "remove"}) {
            const ProcessResult r = cli({command, "M", "--quiet"});
            EXPECT_EQ(r.exitCode, 1) << command;
            EXPECT_NE(r.err.find("Cannot read the install record, nothing "), std::string::npos)
                << command << ": " << r.err;
            EXPECT_NE(r.err.find(reason), std::string::npos) << command << ": " << r.err;
            EXPECT_EQ(snapshot(prefix.gameHost()), game) << command;
            EXPECT_EQ(snapshot(mod("M") / "Backup" / "odf"), saved) << command;
        }
        fs::remove(list);
        TempPrefix::writeFile(list, bytes);
        ASSERT_EQ(cli({"uninstall", "M"}).exitCode, 0);
        EXPECT_EQ(gameText("odf/a.odf"), "game a");
        EXPECT_FALSE(fs::exists(prefix.gameHost() / "odf" / "b.odf"));
    }
}

TEST_F(EngineCommandsTest, UsageAndSetupErrors) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"install"},
                                                 {"install", "M", "--force"},
                                                 {"uninstall", "M", "N"},
                                                 {"remove"},
                                                 {"new"},
                                                 {"new", "a", "b"}}) {
        ProcessResult r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_TRUE(r.err.starts_with("usage: pellor-cli " + args[0])) << r.err;
    }
    ProcessResult r = cli({"install", "Nothing"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "pellor-cli: no such mod: Nothing\n");

    fs::remove_all(prefix.gameHost());
    r = cli({"install", "M"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.starts_with("pellor-cli: the game directory does not exist: ")) << r.err;

    prefix.writeSystemReg("");
    r = cli({"uninstall", "M"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.starts_with("pellor-cli: no game directory")) << r.err;
}

} // namespace

namespace {

// A game folder the player may not write (installed by root, Pellor run as a
// user): the install and the uninstall fail with the one message that says
// so, before anything is changed, and the game is untouched.
TEST_F(EngineCommandsTest, ReadOnlyGameFolderFailsAndChangesNothing) {
    if (geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root and setpriv to run as an unprivileged user";
    }
    fs::permissions(prefix.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    // Everything but the game belongs to the user; the game stays root's.
    for (const auto& e : fs::recursive_directory_iterator(prefix.path())) {
        if (e.path().string().starts_with(prefix.gameHost().string())) {
            continue;
        }
        ::lchown(e.path().c_str(), 65534, 65534);
    }
    ::lchown(prefix.path().c_str(), 65534, 65534);
    const std::string before = gameText("odf/a.odf");
    const auto r = runProcess("/usr/bin/setpriv",
                              {"--reuid=65534", "--regid=65534", "--clear-groups", PELLOR_CLI_PATH,
                               "install", "M", "--quiet"},
                              {{"WINEPREFIX", prefix.path().string()}});
    const std::string refused =
        " 1 steps failed (Pellor may not write into the game's folder C:\\Program Files\\"
        "Activision\\Star Trek Armada II. The folder's permissions refuse it to this user: give "
        "it write permission, or run Pellor as a user who has it.)\n";
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(r.err,
              "pellor-cli: install M: 0 files copied, 0 saved, 0 restored, 0 deleted," + refused);
    EXPECT_EQ(gameText("odf/a.odf"), before);
    EXPECT_FALSE(fs::exists(prefix.gameHost() / "odf" / "b.odf"));
    // Nothing was begun: no Backup, so the mod is not installed.
    EXPECT_FALSE(fs::exists(mod("M") / "Backup"));
    // Once installed, an uninstall that may not write the game is refused the same way.
    const auto installed = cli({"install", "M", "--quiet"});
    ASSERT_EQ(installed.exitCode, 0) << installed.err;
    const std::string modded = gameText("odf/a.odf");
    const auto again = runProcess("/usr/bin/setpriv",
                                  {"--reuid=65534", "--regid=65534", "--clear-groups",
                                   PELLOR_CLI_PATH, "uninstall", "M", "--quiet"},
                                  {{"WINEPREFIX", prefix.path().string()}});
    EXPECT_EQ(again.exitCode, 1) << again.err;
    EXPECT_EQ(again.err, "pellor-cli: uninstall M: 0 files copied, 0 saved, 0 restored, "
                         "0 deleted," +
                             refused);
    EXPECT_EQ(gameText("odf/a.odf"), modded);
    EXPECT_TRUE(fs::exists(mod("M") / "Backup"));
    const auto writable = cli({"uninstall", "M", "--quiet"});
    EXPECT_EQ(writable.exitCode, 0) << writable.err;
    EXPECT_EQ(gameText("odf/a.odf"), before);
    EXPECT_FALSE(fs::exists(prefix.gameHost() / "odf" / "b.odf"));
    EXPECT_FALSE(fs::exists(mod("M") / "Backup"));
}

} // namespace

// Overlapping mods (a game file both replace, a file the first adds and the
// second replaces, one spelled in another letter case) go in with the overlap
// counted, status tells how they lie, and uninstall --all takes them out
// newest first:
// the game is as it was, bytes and modification times.
TEST_F(EngineCommandsTest, OverlappingModsInstallStatusAndUninstallAll) {
    TempPrefix::writeFile(prefix.gameHost() / "odf" / "c.odf", "game c");
    TempPrefix::writeFile(mod("N") / "odf" / "A.ODF", "n a");
    TempPrefix::writeFile(mod("N") / "odf" / "b.odf", "n b");
    TempPrefix::writeFile(mod("N") / "odf" / "c.odf", "n c");
    TempPrefix::writeFile(mod("O") / "odf" / "d.odf", "o d");
    const auto gameBefore = snapshot(prefix.gameHost());

    ProcessResult r = cli({"uninstall", "--all"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "uninstall --all: no mod is installed\n");
    // The summary line counts the files that replace those of installed mods.
    const std::pair<const char*, const char*> installs[] = {
        {"M", "install M: 2 files copied, 1 saved, 0 restored, 0 deleted, 0 steps failed\n"},
        {"N", "install N: 3 files copied, 3 saved, 0 restored, 0 deleted, 0 steps failed, 2 "
              "replaced files of installed mods (M)\n"},
        {"O", "install O: 1 files copied, 0 saved, 0 restored, 0 deleted, 0 steps failed\n"},
    };
    for (const auto& [m, line] : installs) {
        r = cli({"install", m, "--quiet"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, line);
    }
    EXPECT_EQ(gameText("odf/a.odf"), "n a");
    r = cli({"status"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "M: 0 files on top, 2 covered\nN: 3 files on top, 0 covered\n"
                     "O: 1 file on top, 0 covered\n");

    r = cli({"uninstall", "--all", "--quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "uninstall O: 0 files copied, 0 saved, 0 restored, 1 deleted, 0 steps failed\n"
              "uninstall N: 0 files copied, 0 saved, 3 restored, 0 deleted, 0 steps failed\n"
              "uninstall M: 0 files copied, 0 saved, 1 restored, 1 deleted, 0 steps failed\n");
    EXPECT_EQ(snapshot(prefix.gameHost()), gameBefore);
    EXPECT_EQ(cli({"list"}).out, "M\nN\nO\n");
    EXPECT_EQ(cli({"status"}).out, "no mod is installed\n");
    EXPECT_EQ(cli({"status", "M"}).exitCode, 2);

    EXPECT_EQ(cli({"uninstall", "--all", "M"}).exitCode, 2);
}
