// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RunProcess.h"
#include "support/TempHome.h"
#include "support/TempPrefix.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pellor::test {
namespace {

// pellor-cli under a home of its own: its launchers' files, its remembered
// prefix (the configuration folder) and no WINEPREFIX unless a test sets one.
class PrefixesCommandTest : public ::testing::Test {
protected:
    ProcessResult cli(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& extra = {}) {
        std::map<std::string, std::string> env{{"HOME", home().string()},
                                               {"XDG_CONFIG_HOME", (home() / "config").string()},
                                               {"WINEPREFIX", ""},
                                               {"LC_ALL", "C"}};
        for (const auto& [name, value] : extra) {
            env[name] = value;
        }
        return runProcess(PELLOR_CLI_PATH, args, env);
    }

    // What pellor writes when the player chooses a prefix.
    void remember(const fs::path& prefix) {
        TempPrefix::writeFile(home() / "config/Pellor/Pellor.ini",
                              "[wine]\nprefix=" + prefix.string() + "\n");
    }

    // A Lutris game file naming the prefix.
    void addLutrisGame(const std::string& slug, const fs::path& prefix,
                       const std::string& wine = {}) {
        TempPrefix::writeFile(home() / ".local/share/lutris/games" / (slug + "-1700000000.yml"),
                              "game:\n  prefix: " + prefix.string() + "\n" +
                                  (wine.empty() ? "" : "wine:\n  version: " + wine + "\n"));
    }

    // The host folder game-dir prints for a prefix holding the game.
    std::string gameDirLine(const fs::path& prefix, const std::string& folder) {
        return "C:\\Games\\" + folder + "\t" +
               fs::canonical(prefix / "drive_c/Games" / folder).string() + "\tregistry\n";
    }

    const fs::path& home() const { return m_home.path(); }

private:
    TempHome m_home;
};

TEST_F(PrefixesCommandTest, PrefixOptionBeforeOrAfterTheCommand) {
    const fs::path a = home() / "a";
    const fs::path b = home() / "b";
    makeWinePrefix(a, "C:\\Games\\A");
    makeWinePrefix(b, "C:\\Games\\B");
    const std::map<std::string, std::string> other{{"WINEPREFIX", (home() / "none").string()}};

    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases{
        {{"--prefix", a.string(), "game-dir"}, gameDirLine(a, "A")},
        {{"game-dir", "--prefix", b.string()}, gameDirLine(b, "B")},
        {{"--prefix=" + a.string(), "game-dir"}, gameDirLine(a, "A")},
    };
    for (const Case& c : cases) {
        const auto r = cli(c.args, other);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }

    // A relative folder is taken from the working folder.
    const auto rel = runProcess(
        "/bin/sh",
        {"-c", "cd \"$0\" && exec \"$1\" --prefix b game-dir", home().string(), PELLOR_CLI_PATH},
        {{"HOME", home().string()}, {"WINEPREFIX", ""}});
    EXPECT_EQ(rel.out, gameDirLine(b, "B")) << rel.err;

    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"game-dir", "--prefix"}, {"--prefix=", "list"}}) {
        const auto r = cli(wrong);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "usage: pellor-cli --prefix DIR COMMAND [ARGS]\n");
    }
    const auto help = cli({"--help"});
    EXPECT_NE(help.out.find("Usage: pellor-cli [--prefix DIR] [--game DIR] COMMAND [ARGS]"),
              std::string::npos);
    EXPECT_NE(help.out.find("  prefixes  "), std::string::npos) << help.out;
}

// The prefix in use, as each source in turn falls away: WINEPREFIX, the
// remembered one, the one discovered prefix holding the game, ~/.wine.
TEST_F(PrefixesCommandTest, ThePrefixComesFromEachSourceInTurn) {
    const fs::path env = home() / "env";
    const fs::path remembered = home() / "remembered";
    const fs::path lutris = home() / "Games/armada-ii";
    makeWinePrefix(env, "C:\\Games\\Env");
    makeWinePrefix(remembered, "C:\\Games\\Remembered");
    makeWinePrefix(lutris, "C:\\Games\\Lutris");
    makeWinePrefix(home() / ".wine", "C:\\Games\\Default");
    addLutrisGame("armada-ii", lutris);
    remember(remembered);

    auto r = cli({"game-dir"}, {{"WINEPREFIX", env.string()}});
    EXPECT_EQ(r.out, gameDirLine(env, "Env")) << r.err;
    r = cli({"game-dir"});
    EXPECT_EQ(r.out, gameDirLine(remembered, "Remembered")) << r.err;
    fs::remove(home() / "config/Pellor/Pellor.ini");
    r = cli({"game-dir"});
    // ~/.wine holds the game too: two candidates, so none is picked.
    EXPECT_EQ(r.out, gameDirLine(home() / ".wine", "Default")) << r.err;
    fs::remove_all(home() / ".wine/drive_c/Games");
    r = cli({"game-dir"});
    EXPECT_EQ(r.out, gameDirLine(lutris, "Lutris")) << r.err;
}

// The remembered prefix comes through a module beside the program: a
// program that cannot load it says so and does nothing, unless --prefix or
// WINEPREFIX names the prefix, which needs no module.
TEST_F(PrefixesCommandTest, WithoutItsSettingsModuleTheRememberedPrefixIsRefusedByName) {
    const fs::path remembered = home() / "remembered";
    makeWinePrefix(remembered, "C:\\Games\\Remembered");
    remember(remembered);
    const fs::path alone = home() / "alone" / "pellor-cli";
    fs::create_directories(alone.parent_path());
    fs::copy_file(PELLOR_CLI_PATH, alone);
    const std::map<std::string, std::string> env{{"HOME", home().string()},
                                                 {"XDG_CONFIG_HOME", (home() / "config").string()},
                                                 {"WINEPREFIX", ""},
                                                 {"LC_ALL", "C"}};
    ProcessResult r = runProcess(alone.string(), {"game-dir"}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("pellor-cli: cannot read the remembered Wine prefix: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("; name one with --prefix DIR or WINEPREFIX\n")) << r.err;
    r = runProcess(alone.string(), {"--prefix", remembered.string(), "game-dir"}, env);
    EXPECT_EQ(r.out, gameDirLine(remembered, "Remembered")) << r.err;
    auto withVariable = env;
    withVariable["WINEPREFIX"] = remembered.string();
    r = runProcess(alone.string(), {"game-dir"}, withVariable);
    EXPECT_EQ(r.out, gameDirLine(remembered, "Remembered")) << r.err;
    // Beside its module, the same program reads it.
    EXPECT_EQ(cli({"game-dir"}).out, gameDirLine(remembered, "Remembered"));
}

TEST_F(PrefixesCommandTest, PrefixesListsWhatTheLaunchersKeep) {
    makeWinePrefix(home() / ".wine");
    const fs::path lutris = home() / "Games/armada-ii";
    makeWinePrefix(lutris, "C:\\Games\\Armada II");
    const fs::path wine = home() / ".local/share/lutris/runners/wine/wine-ge-8-26/bin/wine";
    TempPrefix::writeFile(wine, "#!/bin/sh\n");
    addLutrisGame("armada-ii", lutris, "wine-ge-8-26");
    addLutrisGame("broken", home() / "x");
    TempPrefix::writeFile(home() / ".local/share/lutris/games/mangled.yml", "game: [\n");
    const fs::path bottle = home() / ".local/share/bottles/bottles/Office";
    makeWinePrefix(bottle);
    TempPrefix::writeFile(bottle / "bottle.yml", "Name: Office\nRunner: sys-wine-9.0\n");

    const std::string gameFolder = (lutris / "drive_c/Games/Armada II").string();
    const std::string wineLine =
        "\tWine\t" + (home() / ".wine").string() + "\t(game not found)\t\t\n";
    const std::string lutrisLine =
        "\tLutris\t" + lutris.string() + "\t" + gameFolder + "\t" + wine.string() + "\tregistry\n";
    const std::string bottleLine = "\tBottles\t" + bottle.string() + "\t(game not found)\t\t\n";

    // Discovered: the one prefix holding the game is the one in use.
    auto r = cli({"prefixes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, wineLine + "*" + lutrisLine + bottleLine);
    // Chosen by the option: that one is marked, wherever the option stands.
    r = cli({"prefixes", "--prefix", bottle.string() + "/"});
    EXPECT_EQ(r.out, wineLine + lutrisLine + "*" + bottleLine) << r.err;
    // A prefix no launcher keeps: nothing is marked.
    r = cli({"--prefix", (home() / "elsewhere").string(), "prefixes"});
    EXPECT_EQ(r.out, wineLine + lutrisLine + bottleLine) << r.err;

    r = cli({"prefixes", "extra"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "usage: pellor-cli prefixes\n");
}

// Each prefix's line ends with where its game was found, and game-dir's
// with where the game directory in use came from.
TEST_F(PrefixesCommandTest, EachLineSaysWhereTheGameWasFound) {
    makeWinePrefix(home() / ".wine", "default");
    const fs::path registry = home() / "Games/registry";
    makeWinePrefix(registry, "C:\\Games\\Armada II");
    const fs::path lutris = home() / "Games/lutris";
    makeWinePrefix(lutris);
    const fs::path lutrisGame = home() / "Games/gog/Armada II";
    TempPrefix::writeFile(lutrisGame / "Armada2.exe", "MZ");
    addLutrisGame("registry", registry);
    TempPrefix::writeFile(home() / ".local/share/lutris/games/lutris-1700000000.yml",
                          "game:\n  exe: " + (lutrisGame / "Armada2.exe").string() +
                              "\n  prefix: " + lutris.string() + "\n");
    const fs::path heroic = home() / "Games/Heroic/Prefixes/Armada";
    const fs::path heroicGame = home() / "Games/Heroic/Armada";
    makeWinePrefix(heroic);
    TempPrefix::writeFile(heroicGame / "Armada2.exe", "MZ");
    TempPrefix::writeFile(home() / ".config/heroic/GamesConfig/1207658687.json",
                          "{\"1207658687\": {\"winePrefix\": \"" + heroic.string() + "\"}}");
    TempPrefix::writeFile(home() / ".config/heroic/gog_store/installed.json",
                          "{\"installed\": [{\"platform\": \"windows\", \"install_path\": \"" +
                              heroicGame.string() + "\", \"appName\": \"1207658687\"}]}");
    const fs::path bottle = home() / ".local/share/bottles/bottles/Empty";
    makeWinePrefix(bottle);
    TempPrefix::writeFile(bottle / "bottle.yml", "Name: Empty\nRunner: sys-wine-9.0\n");

    const auto r = cli({"--prefix", bottle.string(), "prefixes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The prefix folder (third column) against the line's last two columns.
    std::map<std::string, std::pair<std::string, std::string>> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> columns;
        std::size_t from = start;
        for (std::size_t tab; (tab = r.out.find('\t', from)) < end; from = tab + 1) {
            columns.push_back(r.out.substr(from, tab - from));
        }
        columns.push_back(r.out.substr(from, end - from));
        ASSERT_EQ(columns.size(), 6u) << r.out;
        lines[columns[2]] = {columns[3], columns[5]};
    }
    const std::map<std::string, std::pair<std::string, std::string>> expected{
        {(home() / ".wine").string(),
         {(home() / ".wine/drive_c/Program Files/Activision/Star Trek Armada II").string(),
          "default folder"}},
        {registry.string(), {(registry / "drive_c/Games/Armada II").string(), "registry"}},
        {lutris.string(), {lutrisGame.string(), "Lutris"}},
        {heroic.string(), {heroicGame.string(), "Heroic"}},
        {bottle.string(), {"(game not found)", ""}},
    };
    EXPECT_EQ(lines, expected) << r.out;

    // game-dir: the registry's, the launcher's record, --game's.
    const struct {
        std::vector<std::string> args;
        std::string ends;
    } cases[] = {
        {{"--prefix", registry.string(), "game-dir"}, "\tregistry\n"},
        {{"--prefix", lutris.string(), "game-dir"}, "\tLutris\n"},
        {{"--prefix", heroic.string(), "game-dir"}, "\tHeroic\n"},
        {{"--prefix", registry.string(), "--game", lutrisGame.string(), "game-dir"}, "\t--game\n"},
    };
    for (const auto& c : cases) {
        const auto g = cli(c.args);
        EXPECT_EQ(g.exitCode, 0) << g.err;
        EXPECT_TRUE(g.out.ends_with(c.ends)) << g.out;
        EXPECT_EQ(std::count(g.out.begin(), g.out.end(), '\t'), 2) << g.out;
    }
}

// A launcher file nested 200,000 levels deep overran the stack of every
// command that discovers the prefixes: it is skipped as malformed now.
TEST_F(PrefixesCommandTest, ALauncherFileNestedTooDeepIsSkipped) {
    makeWinePrefix(home() / ".wine", "C:\\Games\\Default");
    const fs::path heroic = home() / "Games/Heroic";
    makeWinePrefix(heroic, "C:\\Games\\Heroic");
    const std::size_t levels = 200000;
    TempPrefix::writeFile(home() / ".config/heroic/GamesConfig/deep.json",
                          "{\"deep\": {\"winePrefix\": \"" + heroic.string() + "\", \"extra\": " +
                              std::string(levels, '[') + std::string(levels, ']') + "}}");

    auto r = cli({"prefixes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "*\tWine\t" + (home() / ".wine").string() + "\t" +
                         (home() / ".wine/drive_c/Games/Default").string() + "\t\tregistry\n");
    r = cli({"game-dir"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, gameDirLine(home() / ".wine", "Default"));
    r = cli({"list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A Lutris install of the GOG game: no registry value, the game folder that
// of the game file's "game: exe:". pellor-cli finds it without --game, and
// an install and uninstall into it round-trip exactly.
TEST_F(PrefixesCommandTest, TheLaunchersGameIsFoundWithoutTheRegistry) {
    const fs::path prefix = home() / "Games/armada";
    makeWinePrefix(prefix);
    const fs::path game = home() / "Games/gog/Armada II";
    TempPrefix::writeFile(game / "Armada2.exe", "MZ");
    TempPrefix::writeFile(game / "odf/a.odf", "game");
    TempPrefix::writeFile(home() / ".local/share/lutris/games/armada-1700000000.yml",
                          "game:\n  exe: " + (game / "Armada2.exe").string() +
                              "\n  prefix: " + prefix.string() + "\n");
    TempPrefix::writeFile(prefix / "drive_c/Program Files/Activision/Pellor/mods/M/odf/a.odf",
                          "mod");
    const Snapshot before = snapshot(game);
    const std::map<std::string, std::string> inPrefix{{"WINEPREFIX", prefix.string()}};

    ProcessResult r = cli({"game-dir"}, inPrefix);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 3), "Z:\\") << r.out;
    r = cli({"install", "M"}, inPrefix);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(TempPrefix::readFile(game / "odf/a.odf"), "mod");
    r = cli({"uninstall", "M"}, inPrefix);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(snapshot(game), before);
}

} // namespace
} // namespace pellor::test
