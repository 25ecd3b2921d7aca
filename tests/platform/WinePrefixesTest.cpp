// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WinePrefixes.h"

#include "core/FileSystemService.h"
#include "core/GameLocation.h"
#include "support/NobodyAccess.h"
#include "support/TempHome.h"
#include "support/TempPrefix.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace pellor::test {
namespace {

fs::path makeWine(const fs::path& binary) {
    TempPrefix::writeFile(binary, "#!/bin/sh\n");
    fs::permissions(binary, fs::perms::owner_exec, fs::perm_options::add);
    return binary;
}

std::vector<FoundPrefix> discover(const fs::path& home) {
    return discoverPrefixes(home, discoveredGame);
}

std::string describe(const std::vector<FoundPrefix>& found, const fs::path& home) {
    std::string text;
    const auto rel = [&](const fs::path& p) {
        return p.empty() ? std::string("-") : p.lexically_relative(home).string();
    };
    for (const FoundPrefix& p : found) {
        text += p.launcher + " " + rel(p.prefix) + " " + rel(p.gameFolder) + " " +
                rel(p.wineBinary) + "\n";
    }
    return text;
}

// Every launcher at once, each as it writes its files: the order, each
// prefix's game folder and the Wine it records.
TEST(WinePrefixes, DiscoveryReadsWhatEachLauncherWrites) {
    TempHome tmp;
    const fs::path& home = tmp.path();
    makeWinePrefix(home / ".wine");

    // Lutris: one game with a Wine of its own, one taking the runner's;
    // older releases keep the game files under the configuration folder.
    makeWinePrefix(home / "Games/armada-ii", "C:\\Games\\Armada II");
    makeWine(home / ".local/share/lutris/runners/wine/lutris-GE-Proton8-26-x86_64/bin/wine");
    TempPrefix::writeFile(home / ".local/share/lutris/games/armada-ii-1700000000.yml",
                          "game:\n  exe: " + (home / "Games/armada-ii").string() +
                              "/drive_c/Games/Armada II/Armada2.exe\n  prefix: " +
                              (home / "Games/armada-ii").string() +
                              "\n  arch: win64\nsystem: {}\nwine:\n  version: "
                              "lutris-GE-Proton8-26-x86_64\n");
    makeWinePrefix(home / "Games/other");
    makeWine(home / ".local/share/lutris/runners/wine/wine-ge-8-26-x86_64/bin/wine");
    TempPrefix::writeFile(home / ".config/lutris/runners/wine.yml",
                          "system: {}\nwine:\n  version: wine-ge-8-26-x86_64\n");
    TempPrefix::writeFile(home / ".config/lutris/games/other-1690000000.yml",
                          "game:\n  prefix: ~/Games/other\n");
    // A native game: no prefix at all.
    TempPrefix::writeFile(home / ".config/lutris/games/native-1.yml",
                          "game:\n  exe: /usr/games/foo\n");

    // Heroic, the Flatpak: a sideloaded game with a downloaded Wine.
    const fs::path heroic = home / ".var/app/com.heroicgameslauncher.hgl/config/heroic";
    makeWinePrefix(home / "Games/Heroic/Prefixes/default/Armada", "default");
    const fs::path heroicWine = makeWine(heroic / "tools/wine/Wine-GE-Proton8-26/bin/wine");
    TempPrefix::writeFile(heroic / "GamesConfig/Ab12Cd34.json",
                          "{\n  \"Ab12Cd34\": {\n    \"autoInstallDxvk\": true,\n"
                          "    \"winePrefix\": \"" +
                              (home / "Games/Heroic/Prefixes/default/Armada").string() +
                              "\",\n    \"wineVersion\": {\n      \"bin\": \"" +
                              heroicWine.string() +
                              "\",\n      \"name\": \"Wine - Wine-GE-Proton8-26\",\n"
                              "      \"type\": \"wine\"\n    }\n  },\n"
                              "  \"version\": \"v0\",\n  \"explicit\": true\n}\n");
    TempPrefix::writeFile(heroic / "GamesConfig/Ab12Cd34-lastPlay.log", "launching\n");

    // Bottles: a bottle on a downloaded runner, and one on the system's Wine.
    const fs::path bottles = home / ".local/share/bottles";
    makeWinePrefix(bottles / "bottles/Armada", "C:\\Armada2");
    makeWine(bottles / "runners/soda-7.0-9/bin/wine");
    TempPrefix::writeFile(bottles / "bottles/Armada/bottle.yml",
                          "Arch: win32\nCustom_Path: false\nEnvironment: Gaming\n"
                          "Name: Armada\nPath: Armada\nRunner: soda-7.0-9\n"
                          "Versioning: false\n");
    const fs::path flatBottles = home / ".var/app/com.usebottles.bottles/data/bottles";
    makeWinePrefix(flatBottles / "bottles/Office");
    TempPrefix::writeFile(flatBottles / "bottles/Office/bottle.yml",
                          "Name: Office\nPath: Office\nRunner: sys-wine-9.0\n");

    // PlayOnLinux: its own Wine of the recorded version and architecture.
    makeWinePrefix(home / ".PlayOnLinux/wineprefix/StarTrekArmada2", "default");
    makeWine(home / ".PlayOnLinux/wine/linux-x86/4.0.3/bin/wine");
    TempPrefix::writeFile(home / ".PlayOnLinux/wineprefix/StarTrekArmada2/playonlinux.cfg",
                          "ARCH=x86\nVERSION=4.0.3\n");

    // Steam: ~/.steam/steam is a link to the installation; a second library.
    makeWinePrefix(home / ".local/share/Steam/steamapps/compatdata/2840770571/pfx", "default");
    fs::create_directories(home / ".steam");
    fs::create_directory_symlink(home / ".local/share/Steam", home / ".steam/steam");
    makeWinePrefix(home / "SteamLibrary/steamapps/compatdata/12345/pfx");
    TempPrefix::writeFile(
        home / ".local/share/Steam/steamapps/libraryfolders.vdf",
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
            (home / ".local/share/Steam").string() + "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
            (home / "SteamLibrary").string() + "\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n}\n");

    EXPECT_EQ(describe(discover(home), home),
              "Wine .wine - -\n"
              "Lutris Games/other - .local/share/lutris/runners/wine/wine-ge-8-26-x86_64/bin/wine\n"
              "Lutris Games/armada-ii Games/armada-ii/drive_c/Games/Armada II "
              ".local/share/lutris/runners/wine/lutris-GE-Proton8-26-x86_64/bin/wine\n"
              "Heroic Games/Heroic/Prefixes/default/Armada Games/Heroic/Prefixes/default/Armada/"
              "drive_c/Program Files/Activision/Star Trek Armada II "
              ".var/app/com.heroicgameslauncher.hgl/config/heroic/tools/wine/Wine-GE-Proton8-26/"
              "bin/wine\n"
              "Bottles .local/share/bottles/bottles/Armada "
              ".local/share/bottles/bottles/Armada/drive_c/Armada2 "
              ".local/share/bottles/runners/soda-7.0-9/bin/wine\n"
              "Bottles .var/app/com.usebottles.bottles/data/bottles/bottles/Office - -\n"
              "PlayOnLinux .PlayOnLinux/wineprefix/StarTrekArmada2 "
              ".PlayOnLinux/wineprefix/StarTrekArmada2/drive_c/Program Files/Activision/"
              "Star Trek Armada II .PlayOnLinux/wine/linux-x86/4.0.3/bin/wine\n"
              "Steam .steam/steam/steamapps/compatdata/2840770571/pfx "
              ".steam/steam/steamapps/compatdata/2840770571/pfx/drive_c/Program Files/Activision/"
              "Star Trek Armada II -\n"
              "Steam SteamLibrary/steamapps/compatdata/12345/pfx - -\n");
}

// The game is in a prefix when INSTALLPATH names a folder there that holds
// Armada2.exe, else when the default folder holds it; a registry that names a missing folder or a
// registry that is a pipe (never waited on) leaves only the default.
TEST(WinePrefixes, GameFolderIsTheRegistrysOrTheDefault) {
    TempHome tmp;
    struct Case {
        const char* name;
        std::string_view installPath; // written to the registry; its folder is not made
        bool defaultFolder;
        bool registryIsPipe;
        const char* expected;       // below drive_c; "" for none
        const char* gogFolder = ""; // below drive_c, made with the game
    };
    const Case cases[] = {
        {"registry", "C:\\Games\\Armada II", false, false, "Games/Armada II"},
        {"registry in other case", "c:\\GAMES\\armada ii", false, false, "Games/Armada II"},
        {"missing folder, default there", "C:\\Nowhere", true, false,
         "Program Files/Activision/Star Trek Armada II"},
        {"missing folder, no default", "C:\\Nowhere", false, false, ""},
        {"no registry value, no default", "", false, false, ""},
        {"registry a pipe, default there", "", true, true,
         "Program Files/Activision/Star Trek Armada II"},
        {"no registry value, GOG's folder", "", false, false, "GOG Games/Star Trek Armada II",
         "GOG Games/Star Trek Armada II"},
        {"no registry value, GOG Galaxy's folder", "", false, false,
         "Program Files (x86)/GOG Galaxy/Games/Star Trek Armada II",
         "Program Files (x86)/GOG Galaxy/Games/Star Trek Armada II"},
        {"the retail default before GOG's", "", true, false,
         "Program Files/Activision/Star Trek Armada II", "GOG Games/Star Trek Armada II"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path prefix = tmp.path() / c.name;
        makeWinePrefix(prefix);
        TempPrefix::writeFile(prefix / "drive_c/Games/Armada II/Armada2.exe", "MZ");
        if (!c.installPath.empty()) {
            TempPrefix::writeFile(prefix / "system.reg",
                                  "WINE REGISTRY Version 2\n\n[" + regQuote(TempPrefix::GameKey) +
                                      "] 1\n\"INSTALLPATH\"=\"" + regQuote(c.installPath) + "\"\n");
        }
        if (*c.gogFolder != '\0') {
            TempPrefix::writeFile(prefix / "drive_c" / c.gogFolder / "Armada2.exe", "MZ");
        }
        if (c.defaultFolder) {
            TempPrefix::writeFile(
                prefix / "drive_c/Program Files/Activision/Star Trek Armada II/Armada2.exe", "MZ");
        }
        if (c.registryIsPipe) {
            fs::remove(prefix / "system.reg");
            ASSERT_EQ(mkfifo((prefix / "system.reg").c_str(), 0600), 0);
        }
        const fs::path found = gameFolderIn(prefix);
        EXPECT_EQ(found.empty() ? std::string()
                                : found.lexically_relative(prefix / "drive_c").string(),
                  c.expected);
    }
}

// A GOG game Heroic installed has no registry value and lies outside its
// prefix, named only by gog_store/installed.json; a Lutris game's folder is
// that of its "game: exe:". Either counts, through the prefix's Z: drive,
// only while it holds Armada2.exe.
TEST(WinePrefixes, TheLaunchersRecordOfTheGameFolderIsFoundThroughTheDrives) {
    TempHome tmp;
    const fs::path& home = tmp.path();
    const fs::path heroic = home / ".config/heroic";
    const fs::path heroicPrefix = home / "Games/Heroic/Prefixes/Star Trek Armada II";
    const fs::path heroicGame = home / "Games/Heroic/Star Trek Armada II";
    makeWinePrefix(heroicPrefix);
    TempPrefix::writeFile(heroicGame / "Armada2.exe", "MZ");
    TempPrefix::writeFile(
        heroic / "GamesConfig/1207658687.json",
        "{\n  \"1207658687\": {\n    \"winePrefix\": \"" + heroicPrefix.string() +
            "\",\n    \"wineVersion\": {\"bin\": \"" + (home / "no-wine/bin/wine").string() +
            "\", \"type\": \"wine\"},\n    \"enviromentOptions\": ["
            "{\"key\": \"WINEDLLOVERRIDES\", \"value\": \"winmm=n,b\"}, "
            "{\"key\": \"MESA_GL_VERSION_OVERRIDE\", \"value\": \"3.3\"}]\n  }\n}\n");
    TempPrefix::writeFile(heroic / "gog_store/installed.json",
                          "{\"installed\": [{\"platform\": \"windows\", \"executable\": \"\", "
                          "\"install_path\": \"" +
                              heroicGame.string() +
                              "\", \"install_size\": \"1.2 GiB\", \"is_dlc\": false, "
                              "\"version\": \"1.2\", \"appName\": \"1207658687\", "
                              "\"installedWith\": \"gog\"}]}\n");

    // Lutris: one game whose folder holds the game, one whose does not.
    const fs::path lutrisGames = home / ".local/share/lutris/games";
    makeWinePrefix(home / "Games/lutris-a2");
    TempPrefix::writeFile(home / "Games/gog/Armada II/Armada2.exe", "MZ");
    TempPrefix::writeFile(
        lutrisGames / "armada-1.yml",
        "game:\n  exe: " + (home / "Games/gog/Armada II/Armada2.exe").string() +
            "\n  prefix: " + (home / "Games/lutris-a2").string() +
            "\nsystem:\n  env:\n    DXVK_HUD: fps\n    __GL_SHADER_DISK_CACHE: '1'\n"
            "wine:\n  overrides:\n    d3d8: n,b\n    ddraw: builtin\n");
    makeWinePrefix(home / "Games/lutris-empty");
    fs::create_directories(home / "Games/empty");
    TempPrefix::writeFile(lutrisGames / "empty-1.yml",
                          "game:\n  exe: " + (home / "Games/empty/Armada2.exe").string() +
                              "\n  prefix: " + (home / "Games/lutris-empty").string() + "\n");

    const std::vector<FoundPrefix> found = discover(home);
    EXPECT_EQ(describe(found, home),
              "Lutris Games/lutris-a2 Games/gog/Armada II -\n"
              "Lutris Games/lutris-empty - -\n"
              "Heroic Games/Heroic/Prefixes/Star Trek Armada II Games/Heroic/Star Trek Armada II "
              "-\n");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].recordedGame, home / "Games/empty");
    EXPECT_EQ(found[2].recordedGame, heroicGame);
    // What each launcher sets when it starts the game.
    EXPECT_EQ(found[0].gameEnvironment,
              (std::vector<std::string>{"DXVK_HUD=fps", "__GL_SHADER_DISK_CACHE=1"}));
    EXPECT_EQ(found[0].dllOverrides, "d3d8=n,b;ddraw=builtin");
    EXPECT_EQ(found[2].gameEnvironment, std::vector<std::string>{"MESA_GL_VERSION_OVERRIDE=3.3"});
    EXPECT_EQ(found[2].dllOverrides, "winmm=n,b");
    // As the game's programs see it: through Z:.
    const FileSystemService fs{PathMapper(heroicPrefix)};
    const auto text = recordedGameDirectory(fs, heroicGame);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->substr(0, 3), "Z:\\");
    EXPECT_TRUE(holdsGame(fs, *text));
    // Without a drive that leads there, the folder is not reached.
    fs::remove(heroicPrefix / "dosdevices/z:");
    EXPECT_FALSE(recordedGameDirectory(FileSystemService{PathMapper(heroicPrefix)}, heroicGame));
}

// Broken launcher files of every kind beside one good one of each launcher:
// the good ones are found, the rest skipped, and nothing blocks.
TEST(WinePrefixes, MalformedAndOddLauncherFilesAreSkipped) {
    TempHome tmp;
    const fs::path& home = tmp.path();
    const fs::path lutris = home / ".local/share/lutris/games";
    const fs::path heroic = home / ".config/heroic/GamesConfig";
    const fs::path bottles = home / ".local/share/bottles/bottles";
    makeWinePrefix(home / "good", "default");
    const std::string good = (home / "good").string();
    fs::create_directories(lutris);
    fs::create_directories(heroic);

    TempPrefix::writeFile(lutris / "a-good.yml", "game:\n  prefix: " + good + "\n");
    TempPrefix::writeFile(lutris / "b-broken.yml", "game: [prefix: {\n");
    TempPrefix::writeFile(lutris / "c-list.yml", "- game\n- prefix\n");
    TempPrefix::writeFile(lutris / "d-prefix-a-map.yml", "game:\n  prefix: {a: b}\n");
    TempPrefix::writeFile(lutris / "e-missing.yml", "game:\n  prefix: /nonexistent/prefix\n");
    TempPrefix::writeFile(lutris / "f-relative.yml", "game:\n  prefix: Games/x\n");
    // Over the bound, though what it says would name a prefix.
    makeWinePrefix(home / "big");
    TempPrefix::writeFile(lutris / "g-big.yml", "game:\n  prefix: " + (home / "big").string() +
                                                    "\n#" + std::string(1100000, 'x') + "\n");
    ASSERT_EQ(mkfifo((lutris / "h-pipe.yml").c_str(), 0600), 0);
    // A link out of the folder to a game file elsewhere.
    makeWinePrefix(home / "linked");
    TempPrefix::writeFile(home / "elsewhere.yml",
                          "game:\n  prefix: " + (home / "linked").string() + "\n");
    fs::create_symlink(home / "elsewhere.yml", lutris / "i-link.yml");
    // A Wine that is not there, or a folder: the prefix without a Wine.
    makeWinePrefix(home / "nowine");
    fs::create_directories(home / ".local/share/lutris/runners/wine/folder/bin/wine");
    TempPrefix::writeFile(lutris / "j-nowine.yml",
                          "game:\n  prefix: " + (home / "nowine").string() +
                              "\nwine:\n  version: folder\n");

    TempPrefix::writeFile(heroic / "a.json", "{\"a\": {\"winePrefix\": \"" + good + "\"}}");
    TempPrefix::writeFile(heroic / "b.json", "{\"b\": {\"winePrefix\": ");
    TempPrefix::writeFile(heroic / "c.json", "[1, 2, 3]");
    TempPrefix::writeFile(heroic / "d.json", "{\"d\": {\"winePrefix\": 42, \"wineVersion\": 7}}");
    TempPrefix::writeFile(heroic / "e.json", "{\"other\": {\"winePrefix\": \"" + good + "\"}}");

    makeWinePrefix(bottles / "Broken");
    TempPrefix::writeFile(bottles / "Broken/bottle.yml", "Name: [\n");
    makeWinePrefix(bottles / "NoConfig");
    makeWinePrefix(home / "outside");
    TempPrefix::writeFile(home / "outside/bottle.yml", "Name: outside\nRunner: soda-7.0-9\n");
    fs::create_directory_symlink(home / "outside", bottles / "Linked");
    makeWinePrefix(bottles / "Climber");
    TempPrefix::writeFile(bottles / "Climber/bottle.yml", "Name: Climber\nRunner: ../../../x\n");
    makeWine(home / "x/bin/wine");

    makeWinePrefix(home / ".PlayOnLinux/wineprefix/Climber");
    TempPrefix::writeFile(home / ".PlayOnLinux/wineprefix/Climber/playonlinux.cfg",
                          "VERSION=../../../../x\n");
    TempPrefix::writeFile(home / ".PlayOnLinux/wineprefix/NotAPrefix/readme.txt", "hello\n");

    TempPrefix::writeFile(home / ".local/share/Steam/steamapps/libraryfolders.vdf",
                          "\"libraryfolders\" { \"0\" { \"path\" \"unterminated");
    fs::create_directories(home / ".local/share/Steam/steamapps/compatdata/7/pfx");

    EXPECT_EQ(describe(discover(home), home),
              "Lutris good good/drive_c/Program Files/Activision/Star Trek Armada II -\n"
              "Lutris nowine - -\n"
              "Bottles .local/share/bottles/bottles/Climber - -\n"
              "PlayOnLinux .PlayOnLinux/wineprefix/Climber - -\n");
}

// Files nested as deep as the bound are read; a level deeper, or 200,000
// levels deep in any way each format nests, they are malformed and skipped,
// as a broken file is. Deep enough, they overran the stack.
TEST(WinePrefixes, LauncherFilesNestedPastTheBoundAreSkipped) {
    TempHome tmp;
    const fs::path& home = tmp.path();
    const auto repeat = [](std::string_view part, std::size_t n) {
        std::string text;
        text.reserve(part.size() * n);
        for (std::size_t i = 0; i < n; ++i) {
            text += part;
        }
        return text;
    };
    const auto flow = [&](std::size_t levels) {
        return repeat("[", levels) + repeat("]", levels);
    };
    // Each file nests `levels` collections at its deepest, the whole file's
    // own among them, and names a prefix of its name.
    struct Kind {
        std::string name;
        std::size_t deepest;
        std::function<void(const fs::path& prefix, std::size_t levels)> write;
    };
    const fs::path lutris = home / ".config/lutris/games";
    const std::vector<Kind> kinds{
        {"yaml-compact", 200000,
         [&](const fs::path& prefix, std::size_t levels) {
             TempPrefix::writeFile(lutris / (prefix.filename().string() + ".yml"),
                                   "game:\n  prefix: " + prefix.string() + "\nextra:\n" +
                                       repeat("- ", levels - 1) + "x\n");
         }},
        {"yaml-flow", 200000,
         [&](const fs::path& prefix, std::size_t levels) {
             TempPrefix::writeFile(lutris / (prefix.filename().string() + ".yml"),
                                   "game:\n  prefix: " + prefix.string() +
                                       "\nextra: " + flow(levels - 1) + "\n");
         }},
        {"yaml-indented", 1000,
         [&](const fs::path& prefix, std::size_t levels) {
             std::string text = "game:\n  prefix: " + prefix.string() + "\n";
             for (std::size_t i = 0; i < levels; ++i) {
                 text += repeat(" ", i) + "a:\n";
             }
             TempPrefix::writeFile(lutris / (prefix.filename().string() + ".yml"),
                                   text + repeat(" ", levels) + "x\n");
         }},
        {"json", 200000,
         [&](const fs::path& prefix, std::size_t levels) {
             const std::string app = prefix.filename().string();
             TempPrefix::writeFile(home / ".config/heroic/GamesConfig" / (app + ".json"),
                                   "{\"" + app + "\": {\"winePrefix\": \"" + prefix.string() +
                                       "\", \"extra\": " + flow(levels - 2) + "}}");
         }},
        {"vdf", 200000,
         [&](const fs::path& prefix, std::size_t levels) {
             // One Steam installation for each: prefix is <library>/steamapps/compatdata/1/pfx.
             const fs::path library =
                 prefix.parent_path().parent_path().parent_path().parent_path();
             const fs::path steam = levels == 64   ? home / ".local/share/Steam"
                                    : levels == 65 ? home / ".steam/root"
                                                   : home / ".var/app/com.valvesoftware.Steam/"
                                                            "data/Steam";
             TempPrefix::writeFile(steam / "steamapps/libraryfolders.vdf",
                                   "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                                       library.string() + "\"\n\t}\n\t\"1\"" +
                                       repeat("{\"k\"", levels - 1) + repeat("}", levels - 1) +
                                       "\n}\n");
         }},
    };
    std::string expected;
    for (const Kind& kind : kinds) {
        for (const std::size_t levels : {std::size_t(64), std::size_t(65), kind.deepest}) {
            const std::string name = kind.name + "-" + std::to_string(levels);
            const fs::path prefix =
                kind.name == "vdf" ? home / name / "steamapps/compatdata/1/pfx" : home / name;
            makeWinePrefix(prefix);
            kind.write(prefix, levels);
            if (levels == 64) {
                expected += prefix.lexically_relative(home).string() + "\n";
            }
        }
    }
    std::string found;
    for (const FoundPrefix& p : discover(home)) {
        found += p.prefix.lexically_relative(home).string() + "\n";
    }
    EXPECT_EQ(found, expected);
}

// A launcher file the user cannot read is skipped like a missing one.
TEST(WinePrefixes, UnreadableLauncherFilesAreSkipped) {
    if (!NobodyAccess::available()) {
        GTEST_SKIP() << "needs root to read as another user";
    }
    TempHome tmp;
    const fs::path& home = tmp.path();
    NobodyAccess::openToOthers(home);
    makeWinePrefix(home / "a", "default");
    makeWinePrefix(home / "b", "default");
    const fs::path games = home / ".config/lutris/games";
    TempPrefix::writeFile(games / "a.yml", "game:\n  prefix: " + (home / "a").string() + "\n");
    TempPrefix::writeFile(games / "b.yml", "game:\n  prefix: " + (home / "b").string() + "\n");
    fs::permissions(games / "b.yml", fs::perms::owner_read | fs::perms::owner_write);
    std::vector<FoundPrefix> found;
    {
        NobodyAccess nobody;
        found = discover(home);
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].prefix, home / "a");
}

// A folder two launchers name is listed once, by the first; ~/.wine first.
TEST(WinePrefixes, EachFolderOnce) {
    TempHome tmp;
    const fs::path& home = tmp.path();
    makeWinePrefix(home / ".wine", "default");
    TempPrefix::writeFile(home / ".config/lutris/games/a.yml", "game:\n  prefix: ~/.wine\n");
    TempPrefix::writeFile(home / ".config/lutris/games/b.yml",
                          "game:\n  prefix: " + (home / ".wine/").string() + "\n");
    const auto found = discover(home);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].launcher, "Wine");
    EXPECT_EQ(found[0].prefix, home / ".wine");
    EXPECT_TRUE(discover(home / "no such home").empty());
}

// A launcher's files together are read up to a bound of 1 MB, so that
// files of any size cost discovery little: one that no longer fits is
// skipped, the next that does is read, and every launcher has a bound of its
// own.
TEST(WinePrefixes, ALaunchersFilesAreReadWithinOneBound) {
    TempHome tmp;
    const fs::path& home = tmp.path();
    const fs::path lutris = home / ".config/lutris/games";
    const std::string padding = "#" + std::string(600 * 1024, 'x') + "\n";
    for (const char* name : {"a", "b-big", "c-big", "d"}) {
        makeWinePrefix(home / name);
        const bool big = std::string_view(name).ends_with("big");
        TempPrefix::writeFile(lutris / (std::string(name) + ".yml"),
                              "game:\n  prefix: " + (home / name).string() + "\n" +
                                  (big ? padding : std::string()));
    }
    makeWinePrefix(home / "heroic");
    TempPrefix::writeFile(home / ".config/heroic/GamesConfig/h.json",
                          "{\"h\": {\"winePrefix\": \"" + (home / "heroic").string() + "\"}}\n" +
                              std::string(600 * 1024, ' '));
    EXPECT_EQ(describe(discover(home), home),
              "Lutris a - -\nLutris b-big - -\nLutris d - -\nHeroic heroic - -\n");
}

// A library named 24,000 times, in several spellings (a trailing "/", a
// "." on the way, a link), is listed once and each of its prefixes found
// once: every naming used to list the library again and look at each of its
// prefixes, minutes of work. Each listing of the folder opens it.
TEST(WinePrefixes, ALibraryNamedManyTimesIsReadOnce) {
    TempHome tmp;
    const fs::path& home = tmp.path();
    const fs::path library = home / "L";
    const fs::path compatdata = library / "steamapps/compatdata";
    for (const char* id : {"10", "20", "30"}) {
        makeWinePrefix(compatdata / id / "pfx");
    }
    fs::create_directory_symlink(library, home / "K");
    const std::string spellings[] = {library.string(), library.string() + "/",
                                     (home / "." / "L").string(), (home / "K").string()};
    std::string vdf;
    for (std::size_t i = 0; i < 24000; ++i) {
        vdf += "\"path\" \"" + spellings[i % 4] + "\"\n";
    }
    ASSERT_LE(vdf.size(), 1024u * 1024u) << "the launcher file's bound; a shorter TMPDIR is needed";
    TempPrefix::writeFile(home / ".local/share/Steam/steamapps/libraryfolders.vdf", vdf);

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes between the opens, or the queue would merge them into one.
    ASSERT_GE(inotify_add_watch(watch, compatdata.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
    const auto found = discover(home);
    std::size_t opened = 0;
    bool overflow = false;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        for (const char* at = events; at < events + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            overflow = overflow || (event->mask & IN_Q_OVERFLOW) != 0;
            opened += event->len == 0 && (event->mask & IN_OPEN) != 0 ? 1 : 0;
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(opened, 1u);
    EXPECT_EQ(describe(found, home), "Steam L/steamapps/compatdata/10/pfx - -\n"
                                     "Steam L/steamapps/compatdata/20/pfx - -\n"
                                     "Steam L/steamapps/compatdata/30/pfx - -\n");
}

TEST(WinePrefixes, ChoosePrefixOrder) {
    TempHome tmp;
    const fs::path& home = tmp.path();
    const fs::path remembered = home / "remembered";
    fs::create_directories(remembered);
    const fs::path lutrisWine = home / "lutris/bin/wine";
    const FoundPrefix withGame{"Lutris", home / "lutris", home / "lutris/drive_c/Games/A2",
                               lutrisWine};
    const FoundPrefix otherWithGame{"Steam", home / "steam", home / "steam/drive_c/A2", {}};
    const FoundPrefix withoutGame{"Bottles", home / "bottle", {}, home / "bottle-wine"};
    const FoundPrefix rememberedFound{"Heroic", remembered, {}, home / "heroic-wine"};

    struct Case {
        const char* name;
        std::optional<fs::path> option;
        const char* variable;
        std::optional<fs::path> remembered;
        std::vector<FoundPrefix> found;
        fs::path prefix;
        PrefixSource source;
        fs::path wine;
    };
    const std::vector<Case> cases{
        {"option first",
         home / "opt",
         "/env",
         remembered,
         {withGame},
         home / "opt",
         PrefixSource::Option,
         {}},
        {"option made absolute",
         fs::path("rel/dir"),
         nullptr,
         std::nullopt,
         {},
         (fs::current_path() / "rel/dir").lexically_normal(),
         PrefixSource::Option,
         {}},
        {"option naming a found prefix takes its Wine",
         home / "lutris/",
         nullptr,
         std::nullopt,
         {withGame},
         home / "lutris",
         PrefixSource::Option,
         lutrisWine},
        {"environment",
         std::nullopt,
         "/env/pfx",
         remembered,
         {withGame},
         "/env/pfx",
         PrefixSource::Environment,
         {}},
        {"relative environment ignored",
         std::nullopt,
         "rel",
         std::nullopt,
         {},
         home / ".wine",
         PrefixSource::Default,
         {}},
        {"empty environment ignored",
         std::nullopt,
         "",
         remembered,
         {},
         remembered,
         PrefixSource::Remembered,
         {}},
        {"remembered before discovery",
         std::nullopt,
         nullptr,
         remembered,
         {withGame, rememberedFound},
         remembered,
         PrefixSource::Remembered,
         home / "heroic-wine"},
        {"remembered folder gone",
         std::nullopt,
         nullptr,
         home / "gone",
         {withGame},
         home / "lutris",
         PrefixSource::Discovered,
         lutrisWine},
        {"the one holding the game",
         std::nullopt,
         nullptr,
         std::nullopt,
         {withoutGame, withGame},
         home / "lutris",
         PrefixSource::Discovered,
         lutrisWine},
        {"two holding the game",
         std::nullopt,
         nullptr,
         std::nullopt,
         {withGame, otherWithGame},
         home / ".wine",
         PrefixSource::Default,
         {}},
        {"none holding the game",
         std::nullopt,
         nullptr,
         std::nullopt,
         {withoutGame},
         home / ".wine",
         PrefixSource::Default,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrefixChoice choice = choosePrefix(c.option, c.variable, c.remembered, c.found, home);
        EXPECT_EQ(choice.prefix, c.prefix);
        EXPECT_EQ(choice.source, c.source);
        EXPECT_EQ(choice.wineBinary, c.wine);
    }
}

} // namespace
} // namespace pellor::test
