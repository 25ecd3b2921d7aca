// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FifoFeeder.h"
#include "support/RunProcess.h"
#include "support/TempPrefix.h"
#include "support/ZipFiles.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using pellor::test::ProcessResult;
using pellor::test::runProcess;
using pellor::test::snapshot;
using pellor::test::TempPrefix;

namespace {

void makeZip(const fs::path& zip, const std::map<std::string, std::string>& entries) {
    const std::string error = pellor::test::writeZip(zip, entries);
    ASSERT_TRUE(error.empty()) << error;
}

// What the mods folder holds, hidden entries included.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class AddCommandTest : public ::testing::Test {
protected:
    AddCommandTest() {
        prefix.setInstallPath(TempPrefix::GameDirectory);
        fs::create_directories(prefix.modsHost());
    }
    ProcessResult cli(std::vector<std::string> args,
                      std::map<std::string, std::string> env = {}) const {
        env["WINEPREFIX"] = prefix.path().string();
        return runProcess(PELLOR_CLI_PATH, args, env);
    }
    fs::path download(const std::string& name) const { return prefix.path() / name; }

    TempPrefix prefix;
};

TEST_F(AddCommandTest, WrongUsageNamesTheCommand) {
    const std::vector<std::vector<std::string>> wrong = {
        {"add"},
        {"add", "a.zip", "b.zip"},
        {"add", "a.zip", "--name"},
        {"add", "a.zip", "--name", ""},
        {"add", "a.zip", "--name", "A", "--name", "B"},
        {"add", "a.zip", "--force"},
    };
    for (const auto& args : wrong) {
        const ProcessResult r = cli(args);
        EXPECT_EQ(r.exitCode, 2) << args.size();
        EXPECT_EQ(r.err, "usage: pellor-cli add ARCHIVE [--name NAME] [--quiet]\n");
    }
    EXPECT_NE(cli({"--help"}).out.find("add ARCHIVE [--name NAME] [--quiet]"), std::string::npos);
}

// A wrapper folder is stripped and names the mod; a Backup in the download
// is left out; both are told after the name.
TEST_F(AddCommandTest, PrintsTheNewModAndWhatWasLeftOut) {
    makeZip(download("fleet-v1.2.zip"), {{"Fleet Mod/odf/ships/a.odf", "a"},
                                         {"Fleet Mod/ModInfo.txt", "info"},
                                         {"Fleet Mod/Backup/odf/ships/a.odf", "old"}});
    ProcessResult r = cli({"add", download("fleet-v1.2.zip").string(), "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("add: Fleet Mod\n")) << r.out;
    EXPECT_NE(r.out.find("Backup"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(TempPrefix::readFile(prefix.modsHost() / "Fleet Mod" / "odf" / "ships" / "a.odf"),
              "a");
    EXPECT_FALSE(fs::exists(prefix.modsHost() / "Fleet Mod" / "Backup"));
    EXPECT_EQ(cli({"list"}).out, "Fleet Mod\n");

    // A plain archive has nothing to tell; --name gives the mod another name.
    makeZip(download("plain.zip"), {{"odf/b.odf", "b"}});
    r = cli({"add", "--name", "Other", download("plain.zip").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "add: Other\n");
    EXPECT_EQ(cli({"list"}).out, "Fleet Mod\nOther\n");
}

// A Backup beside the mod in the download, with a record naming the game's
// program and a save game, must not make the new mod an installed one: its
// install and uninstall give the game back as it was.
TEST_F(AddCommandTest, ABackupBesideTheModNeverComesWithIt) {
    prefix.writeGameFile("Armada2.exe", "the game itself");
    prefix.writeGameFile("save/game.sav", "a campaign");
    prefix.writeGameFile("odf/ships/a.odf", "game a");
    const std::string record = "Pellor added files 1\nArmada2.exe\nsave\\game.sav\n";
    const struct {
        const char* wrapper; // above the mod and its Backup
        std::string mod;
        std::string notes;
    } cases[] = {
        {"", "Cool Mod",
         "Stripped the wrapper folder \"Cool Mod\".\n"
         "Left out Backup: a downloaded Backup is never taken for an install.\n"},
        {"Wrapper/", "Cool Mod",
         "Stripped the wrapper folder \"Wrapper\".\n"
         "Stripped the wrapper folder \"Wrapper/Cool Mod\".\n"
         "Left out Wrapper/Backup: a downloaded Backup is never taken for an install.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wrapper);
        const std::string w = c.wrapper;
        const fs::path zip = download(c.mod + ".zip");
        makeZip(zip,
                {{w + "Cool Mod/odf/ships/a.odf", "mod a"}, {w + "Backup/.pellor-added", record}});
        const auto game = snapshot(prefix.gameHost());
        ProcessResult r = cli({"add", zip.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "add: " + c.mod + "\n" + c.notes);
        EXPECT_EQ(entries(prefix.modsHost() / c.mod), std::vector<std::string>{"odf"});
        EXPECT_EQ(cli({"list"}).out, c.mod + "\n");
        EXPECT_EQ(cli({"status"}).out, "no mod is installed\n");

        r = cli({"install", c.mod});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "install " + c.mod +
                             ": 1 files copied, 1 saved, 0 restored, 0 deleted, 0 steps failed\n");
        r = cli({"uninstall", c.mod});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(snapshot(prefix.gameHost()), game);
        EXPECT_EQ(entries(prefix.modsHost() / c.mod), std::vector<std::string>{"odf"});
        fs::remove_all(prefix.modsHost() / c.mod);
    }
}

TEST_F(AddCommandTest, FailuresAreOnePellorCliLineAndLeaveNothing) {
    makeZip(download("plain.zip"), {{"odf/b.odf", "b"}});
    TempPrefix::writeFile(download("broken.zip"), "PK\x03\x04 not really a zip");
    const struct {
        std::vector<std::string> args;
        std::string err; // exact, or empty: one line naming the archive
    } cases[] = {
        {{"add", download("plain.zip").string()}, ""}, // made here, so that the next one refuses
        // Which mod has the name, and how to add this one.
        {{"add", download("plain.zip").string(), "--name", "PLAIN"},
         "pellor-cli: Cannot add plain.zip: a mod named \"plain\" exists already; to add it under "
         "another name: pellor-cli add ARCHIVE --name NAME\n"},
        {{"add", download("plain.zip").string()},
         "pellor-cli: Cannot add plain.zip: a mod named \"plain\" exists already; to add it under "
         "another name: pellor-cli add ARCHIVE --name NAME\n"},
        {{"add", download("plain.zip").string(), "--name", "a|b"}, "pellor-cli: Invalid name.\n"},
        {{"add", download("broken.zip").string()}, "broken.zip"},
        {{"add", download("missing.zip").string()}, "missing.zip"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = cli(c.args);
        if (&c == &cases[0]) {
            ASSERT_EQ(r.exitCode, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << c.err;
        EXPECT_EQ(r.out, "");
        if (c.err.starts_with("pellor-cli: ")) {
            EXPECT_EQ(r.err, c.err);
        } else {
            EXPECT_TRUE(r.err.starts_with("pellor-cli: ")) << r.err;
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    EXPECT_EQ(entries(prefix.modsHost()), std::vector<std::string>{"plain"});
}

// A FIFO (even one that another program feeds a valid zip) or a device is
// refused at once, never waited on with the write lock held; what holds no
// file to unpack adds no empty mod. Each is one line, and the next Pellor
// works at once.
TEST_F(AddCommandTest, WhatHoldsNoModIsRefusedAtOnceAndMakesNothing) {
    makeZip(download("valid.zip"), {{"odf/a.odf", "a"}});
    const pellor::test::FifoFeeder fifo(download("fed.zip"),
                                        TempPrefix::readFile(download("valid.zip")));
    ASSERT_TRUE(fifo.made());
    TempPrefix::writeFile(download("zeros.zip"), std::string(100000, '\0'));
    makeZip(download("left-out.zip"), {{"Backup/odf/a.odf", "old"}, {"odf/.pellor-tmp-1", "t"}});
    const struct {
        std::string archive;
        std::string err;
    } cases[] = {
        {download("fed.zip").string(), "Cannot add fed.zip: it is not a regular file"},
        {"/dev/zero", "Cannot add zero: it is not a regular file"},
        {download("zeros.zip").string(),
         "Cannot add zeros.zip: it holds no file, so there is no mod to add"},
        {download("left-out.zip").string(),
         "Cannot add left-out.zip: every file in it is left out, so there is no mod to add "
         "(Backup: a downloaded Backup is never taken for an install; odf/.pellor-tmp-1: Pellor "
         "keeps that name for itself)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        ProcessResult r = cli({"add", c.archive, "--quiet"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "pellor-cli: " + c.err + "\n");
        EXPECT_TRUE(entries(prefix.modsHost()).empty());
        r = cli({"new", "Next"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        fs::remove(prefix.modsHost() / "Next");
    }
}

// A name that starts with "." hides its folder: one taken from the archive
// loses its dots, and the notes say so; one given is refused, for add and
// new alike. Every mod Pellor makes is listed, and none that is hidden is
// installed where status and uninstall --all would never see it.
TEST_F(AddCommandTest, EveryNameGivenANewModIsOneThatIsListed) {
    prefix.writeGameFile("odf/a.odf", "game a");
    makeZip(download("fleet.zip"), {{".Fleet/odf/a.odf", "a"}});
    makeZip(download(".hidden.zip"), {{"odf/b.odf", "b"}});
    const std::string renamed = "Named the mod \"Fleet\", not \".Fleet\": a name that starts with "
                                "\".\" would hide it.\n";
    ProcessResult r = cli({"add", download("fleet.zip").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "add: Fleet\n" + renamed + "Stripped the wrapper folder \".Fleet\".\n");
    r = cli({"add", download(".hidden.zip").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "add: hidden\nNamed the mod \"hidden\", not \".hidden\": a name that starts "
                     "with \".\" would hide it.\n");

    const std::string refusal = "pellor-cli: Invalid name: a name that starts with \".\" hides the "
                                "mod folder, and Pellor would never list it.\n";
    for (const std::string name : {".Fleet", ".pellor-archive-Ab12Cd", "..hidden"}) {
        SCOPED_TRACE(name);
        r = cli({"add", download("fleet.zip").string(), "--name", name});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, refusal);
        r = cli({"new", name});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, refusal);
    }
    EXPECT_EQ(entries(prefix.modsHost()), (std::vector<std::string>{"Fleet", "hidden"}));
    EXPECT_EQ(cli({"list"}).out, "Fleet\nhidden\n");

    // Hidden by hand: installed, its files would stay in the game unseen.
    TempPrefix::writeFile(prefix.modsHost() / ".Hand" / "odf" / "a.odf", "hand a");
    const auto game = snapshot(prefix.gameHost());
    r = cli({"install", ".Hand"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "pellor-cli: cannot install .Hand: its folder is hidden, so Pellor would "
                     "never list it as installed; rename it or clear its hidden attribute first\n");
    EXPECT_EQ(snapshot(prefix.gameHost()), game);
    EXPECT_EQ(cli({"status"}).out, "no mod is installed\n");
}

// Whether a text holds what a terminal takes for a command: a control
// character (C0 but the line break, DEL, or C1 in UTF-8).
bool holdsControls(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F ||
            (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
            return true;
        }
    }
    return false;
}

// Names from a download or a mods folder reach the terminal escaped, in
// add's notes, list, status, install's line and the failures alike.
TEST_F(AddCommandTest, NamesFromOutsideArePrintedEscaped) {
    prefix.writeGameFile("odf/a.odf", "game a");
    // U+009B is a terminal's one-byte escape; DEL and ESC are no better.
    const std::string mod = "Evil\xC2\x9B"
                            "2J\x7F";
    const std::string shown = "Evil\\u009B2J\\x7F";
    makeZip(download("evil.zip"), {{mod + "/odf/a.odf", "a"},
                                   {mod + "/odf/\x1B]0;owned\x07.odf", "b"},
                                   {mod + "/odf/con.odf", "c"}});
    ProcessResult r = cli({"add", download("evil.zip").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "add: " + shown + "\nStripped the wrapper folder \"" + shown +
                         "\".\nLeft out " + shown +
                         "/odf/\\x1B]0;owned\\x07.odf: a name Windows cannot hold.\nLeft out " +
                         shown + "/odf/con.odf: Windows keeps that name for a device.\n");
    EXPECT_EQ(entries(prefix.modsHost() / mod / "odf"), std::vector<std::string>{"a.odf"});
    EXPECT_EQ(cli({"list"}).out, shown + "\n");
    r = cli({"install", mod, "--quiet"});
    EXPECT_EQ(r.out, "install " + shown +
                         ": 1 files copied, 1 saved, 0 restored, 0 deleted, 0 steps failed\n")
        << r.err;
    EXPECT_EQ(cli({"status"}).out, shown + ": 1 file on top, 0 covered\n");
    EXPECT_EQ(cli({"list"}).out, shown + "\tinstalled\n");

    // A folder no Windows name can be is not listed, and the reason names it.
    fs::create_directories(prefix.modsHost() / "Bad\x1B[2J");
    TempPrefix::writeFile(download("\x1B]0;title\x07.zip"), "no archive");
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"list"},
                                               {"add", download("\x1B]0;title\x07.zip").string()},
                                               {"info", "No\x1B[2JSuch"},
                                               {"uninstall", "No\x1B[2JSuch"}}) {
        SCOPED_TRACE(args.front());
        r = cli(args);
        EXPECT_FALSE(holdsControls(r.out)) << r.out;
        EXPECT_FALSE(holdsControls(r.err)) << r.err;
        EXPECT_NE(r.err.find("\\x1B"), std::string::npos) << r.err;
    }
    EXPECT_NE(cli({"list"}).err.find("Bad\\x1B[2J"), std::string::npos);
}

// The archive reader is a module beside the program, loaded only by add: a
// program that cannot load it fails the add in one line and makes nothing,
// and runs every other command.
TEST_F(AddCommandTest, WithoutItsArchiveModuleOnlyAddFails) {
    makeZip(download("plain.zip"), {{"odf/b.odf", "b"}});
    const fs::path alone = prefix.path() / "alone" / "pellor-cli";
    fs::create_directories(alone.parent_path());
    fs::copy_file(PELLOR_CLI_PATH, alone);
    const std::map<std::string, std::string> env{{"WINEPREFIX", prefix.path().string()}};
    ProcessResult r = runProcess(alone.string(), {"add", download("plain.zip").string()}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("pellor-cli: Cannot add plain.zip: the archive reader cannot be "
                                  "loaded: "))
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(entries(prefix.modsHost()).empty());
    // Beside its module, the same program adds the mod, which the one
    // without lists.
    r = cli({"add", download("plain.zip").string()});
    EXPECT_EQ(r.out, "add: plain\n") << r.err;
    r = runProcess(alone.string(), {"list"}, env);
    EXPECT_EQ(r.out, "plain\n") << r.err;
}

// Killed anywhere while it unpacks, the add leaves no mod in the list, and
// the next add clears what the kill left before making its own.
TEST_F(AddCommandTest, KilledAddLeavesNoModAndTheNextStartCleansUp) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < 30; ++i) {
        files["Big Mod/odf/ships/unit" + std::to_string(i) + ".odf"] = std::string(5000, 'u');
    }
    makeZip(download("big.zip"), files);
    const fs::path countFile = prefix.path() / "steps";
    ProcessResult r =
        cli({"add", download("big.zip").string(), "--quiet"},
            {{"LD_PRELOAD", PELLOR_KILL_PRELOAD}, {"PELLOR_KILL_COUNT", countFile.string()}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const long steps = std::stol(TempPrefix::readFile(countFile));
    fs::remove_all(prefix.modsHost() / "Big Mod");

    // Spread over the add, and its last steps: the rename and what follows it.
    std::set<long> kills{steps - 1, steps};
    for (long k = 1; k < steps; k += std::max(1L, steps / 12)) {
        kills.insert(k);
    }
    for (const long k : kills) {
        SCOPED_TRACE("killed at step " + std::to_string(k));
        r = cli({"add", download("big.zip").string(), "--quiet"},
                {{"LD_PRELOAD", PELLOR_KILL_PRELOAD}, {"PELLOR_KILL_AT", std::to_string(k)}});
        EXPECT_EQ(r.exitCode, 128 + 9) << r.err;
        if (cli({"list"}).out == "Big Mod\n") {
            // The kill came after the mod was in place: it is whole.
            for (int i = 0; i < 30; ++i) {
                EXPECT_EQ(fs::file_size(prefix.modsHost() / "Big Mod" / "odf" / "ships" /
                                        ("unit" + std::to_string(i) + ".odf")),
                          5000u);
            }
        } else {
            EXPECT_EQ(cli({"list"}).out, "");
        }
        fs::remove_all(prefix.modsHost() / "Big Mod");
        r = cli({"add", download("big.zip").string(), "--quiet"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(entries(prefix.modsHost()), std::vector<std::string>{"Big Mod"});
        fs::remove_all(prefix.modsHost() / "Big Mod");
    }
}

} // namespace
