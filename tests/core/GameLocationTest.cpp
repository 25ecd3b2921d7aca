// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GameLocation.h"

#include "core/DllOverrides.h"
#include "core/FileSystemService.h"
#include "support/EndlessFiles.h"
#include "support/TempPrefix.h"
#include "ui/text/EngineTexts.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace pellor {
namespace {

namespace fs = std::filesystem;
using test::TempPrefix;

// Windows drops the dots and blanks that end a path; paths built below the
// game directory must not keep them, or they name a folder beside the game.
TEST(GameLocation, TheGameDirectoryLosesTheDotsAndBlanksWindowsDrops) {
    TempPrefix prefix;
    fs::create_directories(prefix.host("C:\\Games\\A2"));
    fs::create_directories(prefix.host("C:\\Games\\Spaced "));
    const FileSystemService files{PathMapper(prefix.path())};
    const struct {
        const char* text;
        const char* built; // what paths are built on
    } cases[] = {
        {"C:\\Games\\A2", "C:\\Games\\A2"},
        {"C:\\Games\\A2 ", "C:\\Games\\A2"},
        {"C:\\Games\\A2. . ", "C:\\Games\\A2"},
        {"C:\\Games\\Spaced ", "C:\\Games\\Spaced "}, // that is the folder's own name
        {"C:\\Games\\Missing ", "C:\\Games\\Missing"},
        {"C:\\", "C:\\"},
        {"C:\\ ", "C:\\ "},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gameDirectoryText(files, c.text), c.built) << '"' << c.text << '"';
    }
    EXPECT_EQ(files.folderTest(gameDirectoryText(files, "C:\\Games\\A2 ") + "\\..\\A2"), "A2");
}

// A folder is the game only when it holds Armada2.exe, as a regular file in
// any letter case: C:\windows, or the folder the registry names after the
// game was deleted from it, is no place to install into.
TEST(GameLocation, AFolderHoldsTheGameOnlyWithItsProgramFile) {
    TempPrefix prefix;
    const struct {
        const char* name;
        const char* program; // what stands at <folder>/<program>; "" nothing
        const char* kind;    // "file", "folder", "FIFO", "link" (to /dev/null)
        bool holds;
    } cases[] = {
        {"exact", "Armada2.exe", "file", true},
        {"other case", "ARMADA2.EXE", "file", true},
        {"nothing", "", "", false},
        {"a folder of that name", "Armada2.exe", "folder", false},
        {"a FIFO", "Armada2.exe", "FIFO", false},
        {"a link to a device", "armada2.exe", "link", false},
        {"another program", "Armada.exe", "file", false},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("C:\\Games\\") + c.name;
        const fs::path folder = prefix.host(text);
        fs::create_directories(folder);
        const std::string kind = c.kind;
        if (kind == "file") {
            TempPrefix::writeFile(folder / c.program, "MZ");
        } else if (kind == "folder") {
            fs::create_directories(folder / c.program);
        } else if (kind == "FIFO") {
            test::makeEndless(folder / c.program, test::EndlessKind::Fifo);
        } else if (kind == "link") {
            fs::create_symlink("/dev/null", folder / c.program);
        }
        const FileSystemService files{PathMapper(prefix.path())};
        EXPECT_EQ(holdsGame(files, text), c.holds) << c.name;
        EXPECT_EQ(holdsGame(files, folder.string()), c.holds) << c.name << " as a host path";

        // The prefix holds the game where INSTALLPATH names such a folder.
        prefix.setInstallPath(text);
        EXPECT_EQ(gameFolderIn(prefix.path()), c.holds ? folder : fs::path()) << c.name;
    }
    const FileSystemService files{PathMapper(prefix.path())};
    EXPECT_FALSE(holdsGame(files, "C:\\Games\\Missing"));
    EXPECT_FALSE(holdsGame(files, "C:\\Games\\exact\\Armada2.exe")); // a file is no folder
    EXPECT_FALSE(holdsGame(files, ""));

    // INSTALLPATH naming a folder without the game: the default folder, when
    // that holds it.
    prefix.setInstallPath("C:\\Games\\nothing");
    TempPrefix::writeFile(prefix.gameHost() / "Armada2.exe", "MZ");
    EXPECT_EQ(gameFolderIn(prefix.path()), prefix.gameHost());
    fs::remove(prefix.gameHost() / "Armada2.exe");
    EXPECT_EQ(gameFolderIn(prefix.path()), fs::path());
}

// The game's folder brings d3d8.dll (GOG's Direct3D wrapper) and winmm.dll
// (the widescreen patch): Wine is told to take them native first, in any
// letter case, and nothing else of the folder; the player's own
// WINEDLLOVERRIDES wins for every DLL it names.
TEST(GameLocation, TheGamesOwnDllsAreLoadedNative) {
    TempPrefix prefix;
    for (const char* name : {"D3D8.DLL", "winmm.dll", "binkw32.dll", "d3d8.txt"}) {
        TempPrefix::writeFile(prefix.gameHost() / name, "MZ");
    }
    fs::create_directories(prefix.gameHost() / "dsound.dll"); // a folder is no DLL
    const FileSystemService fs{PathMapper(prefix.path())};
    const std::vector<std::string> dlls = nativeGameDlls(fs, TempPrefix::GameDirectory);
    EXPECT_EQ(dlls, (std::vector<std::string>{"d3d8", "winmm"}));

    struct Case {
        std::vector<std::string> dlls;
        std::string own;
        std::string expected;
        std::string launchers = {};
    };
    const Case cases[] = {
        {{"d3d8", "winmm"}, "", "d3d8,winmm=n,b"},
        {{}, "", ""},
        {{}, "dxgi=b", "dxgi=b"},
        {{"d3d8", "winmm"}, "winmm=b", "winmm=b;d3d8=n,b"},
        {{"d3d8", "winmm"}, "WINMM.DLL,d3d8=", "WINMM.DLL,d3d8="},
        {{"d3d8"}, "mscoree,mshtml=", "mscoree,mshtml=;d3d8=n,b"},
        // The launcher's between: the player's wins over it, it over ours.
        {{"d3d8", "winmm"}, "", "d3d8=b;winmm=n,b", "d3d8=b"},
        {{"d3d8", "winmm"}, "d3d8=n", "d3d8=n;ddraw=b;winmm=n,b", "d3d8,ddraw=b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gameDllOverrides(c.dlls, c.own, c.launchers), c.expected) << c.own;
    }
}

// The game is looked for in the registry, then in the launcher's record,
// then in the default folder: the first that holds it says where it was
// found, and discovery carries that through platform to the words.
TEST(GameLocation, WhereTheGameWasFoundIsTheFirstPlaceHoldingIt) {
    const struct {
        const char* name;
        bool registry, launcher, defaultFolder;
        std::optional<GameSource> source;
        const char* text; // for a prefix Heroic keeps
    } cases[] = {
        {"all three", true, true, true, GameSource::Registry, "registry"},
        {"registry alone", true, false, false, GameSource::Registry, "registry"},
        {"launcher and default", false, true, true, GameSource::Launcher, "Heroic"},
        {"default alone", false, false, true, GameSource::DefaultFolder, "default folder"},
        {"none", false, false, false, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        TempPrefix prefix;
        const std::string registryText = "C:\\Games\\Registry";
        const fs::path launcherGame = prefix.path() / "outside/Launcher";
        fs::create_directories(launcherGame);
        fs::create_directories(prefix.host(registryText));
        fs::create_directories(prefix.gameHost());
        if (c.registry) {
            TempPrefix::writeFile(prefix.host(registryText) / "Armada2.exe", "MZ");
        }
        if (c.launcher) {
            TempPrefix::writeFile(launcherGame / "Armada2.exe", "MZ");
        }
        if (c.defaultFolder) {
            TempPrefix::writeFile(prefix.gameHost() / "Armada2.exe", "MZ");
        }
        // INSTALLPATH names its folder whether that holds the game or not.
        prefix.setInstallPath(registryText);
        const fs::path expected = c.registry        ? prefix.host(registryText)
                                  : c.launcher      ? launcherGame
                                  : c.defaultFolder ? prefix.gameHost()
                                                    : fs::path();

        const auto game = locateGame(prefix.path(), launcherGame);
        ASSERT_EQ(game.has_value(), c.source.has_value()) << c.name;
        EXPECT_EQ(gameFolderIn(prefix.path(), launcherGame), expected) << c.name;
        if (!game) {
            EXPECT_EQ(discoveredGame(prefix.path(), launcherGame).folder, fs::path()) << c.name;
            continue;
        }
        EXPECT_EQ(game->source, *c.source) << c.name;
        EXPECT_EQ(fs::canonical(game->folder), fs::canonical(expected)) << c.name;

        // Through discovery's plain number and back.
        const FoundGame found = discoveredGame(prefix.path(), launcherGame);
        FoundPrefix p{"Heroic", prefix.path(), found.folder, {}, launcherGame};
        p.gameSource = found.source;
        EXPECT_EQ(p.gameFolder, game->folder) << c.name;
        EXPECT_EQ(gameSourceOf(p), *c.source) << c.name;
        EXPECT_EQ(gameSourceText(gameSourceOf(p), p.launcher), c.text) << c.name;
    }
    EXPECT_EQ(gameSourceText(GameSource::Launcher, "Lutris"), "Lutris");
    EXPECT_EQ(gameSourceText(GameSource::Remembered, "Lutris"), "remembered");
    EXPECT_EQ(gameSourceText(GameSource::Option, "Lutris"), "--game");
}

} // namespace
} // namespace pellor
