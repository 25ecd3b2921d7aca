// SPDX-License-Identifier: GPL-3.0-or-later
// Links and other entries that are not plain files or folders, in a mod, in
// its Backup and in the game, also ones that appear while the engine runs:
// nothing outside the mod and the game is read, moved or deleted.
#include "core/FileSystemService.h"
#include "core/ModEngine.h"
#include "support/TempPrefix.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using pellor::test::Snapshot;
using pellor::test::snapshot;
using pellor::test::TempPrefix;

namespace pellor {
namespace {

// Runs `swap` once, at the start of a phase or, without one, at the first
// progress value.
struct SwapAt final : EngineProgress {
    std::optional<EnginePhase> when;
    std::function<void()> swap;
    void fire() {
        if (swap) {
            std::exchange(swap, nullptr)();
        }
    }
    void phase(EnginePhase p) override {
        if (when == p) {
            fire();
        }
    }
    void value(double) override {
        if (!when) {
            fire();
        }
    }
};

class LinkTest : public ::testing::Test {
protected:
    LinkTest() {
        fs::create_directories(prefix.gameHost());
        TempPrefix::writeFile(outside / "odf" / "a.odf", "outside a");
        TempPrefix::writeFile(outside / "a.odf", "outside a");
        TempPrefix::writeFile(outside / "passwd", "root:x:0:0");
    }

    fs::path game(const std::string& rel) const { return prefix.gameHost() / rel; }
    fs::path mod(const std::string& rel = "") const {
        return rel.empty() ? prefix.modsHost() / "M" : prefix.modsHost() / "M" / rel;
    }
    fs::path gameFile(const std::string& rel, const std::string& bytes) const {
        return prefix.writeGameFile(rel, bytes);
    }
    ModEngine engine() {
        return ModEngine(service, std::string(TempPrefix::GameDirectory),
                         std::string(TempPrefix::PellorDirectory));
    }
    // Moves a folder aside and puts a link to `target` in its place.
    static void swapForLink(const fs::path& folder, const fs::path& target) {
        fs::rename(folder, folder.string() + "-moved");
        fs::create_directory_symlink(target, folder);
    }
    static bool anyFailureNames(const EngineReport& r, const std::string& text) {
        for (const std::string& f : r.failureTexts()) {
            if (f.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    TempPrefix prefix;
    FileSystemService service{PathMapper(prefix.path())};
    const fs::path outside = prefix.path() / "outside";
};

// A link in a mod is followed to a file of the same mod; one that leads out
// of it (a file link, or a known folder that is a link) is a failed step that
// names the file, and its target never reaches the game.
TEST_F(LinkTest, ModLinksAreFollowedOnlyInsideTheMod) {
    gameFile("odf/a.odf", "game a");
    const Snapshot before = snapshot(prefix.gameHost());
    TempPrefix::writeFile(mod("extra/real.odf"), "mod real");
    TempPrefix::writeFile(mod("shared/misc/pic.bmp"), "mod pic");
    fs::create_directories(mod("odf"));
    fs::create_directories(mod("bitmaps"));
    fs::create_symlink(mod("extra/real.odf"), mod("odf/a.odf"));      // inside, absolute
    fs::create_symlink("../extra/real.odf", mod("odf/relative.odf")); // inside, relative
    fs::create_symlink(outside / "passwd", mod("odf/secret.odf"));
    fs::create_symlink(fs::relative(outside / "passwd", mod()), mod("sneaky.txt"));
    fs::create_directory_symlink(outside, mod("Ai"));
    fs::create_directory_symlink(mod("shared/misc"), mod("bitmaps/misc"));

    EngineReport r = engine().install("M", ModEngine::CountListed);
    EXPECT_EQ(TempPrefix::readFile(game("odf/a.odf")), "mod real");
    EXPECT_EQ(TempPrefix::readFile(game("odf/relative.odf")), "mod real");
    EXPECT_EQ(TempPrefix::readFile(game("bitmaps/misc/pic.bmp")), "mod pic");
    for (const char* name : {"odf/secret.odf", "sneaky.txt", "Ai/passwd", "Ai/a.odf"}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(game(name)))) << name;
    }
    for (const char* text : {"odf\\secret.odf", "sneaky.txt", "Ai\\passwd", "Ai\\a.odf"}) {
        EXPECT_TRUE(anyFailureNames(r, std::string("Cannot copy ") + text + ": ")) << text;
    }
    EXPECT_EQ(r.failures.size(), 4u);

    r = engine().uninstall("M", ModEngine::CountListed);
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    EXPECT_EQ(TempPrefix::readFile(outside / "passwd"), "root:x:0:0");
}

// A pipe in the mod or in the game is refused at once instead of being
// waited on for ever.
TEST_F(LinkTest, PipesAreFailedStepsNotWaitedFor) {
    fs::create_directories(game("odf"));
    fs::create_directories(mod("odf"));
    ASSERT_EQ(mkfifo(game("odf/game-pipe.odf").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(mod("odf/mod-pipe.odf").c_str(), 0644), 0);
    TempPrefix::writeFile(mod("odf/game-pipe.odf"), "mod over a pipe");
    TempPrefix::writeFile(mod("odf/plain.odf"), "plain");

    const EngineReport r = engine().install("M", ModEngine::CountListed);
    EXPECT_EQ(TempPrefix::readFile(game("odf/plain.odf")), "plain");
    EXPECT_FALSE(fs::exists(game("odf/mod-pipe.odf")));
    EXPECT_TRUE(fs::is_fifo(game("odf/game-pipe.odf")));
    EXPECT_TRUE(anyFailureNames(r, "Cannot copy odf\\mod-pipe.odf: Not a file: "));
    EXPECT_TRUE(anyFailureNames(r, "Cannot save odf\\game-pipe.odf: Not a file: "));
    EXPECT_EQ(r.failures.size(), 2u);
}

// A Backup that is a link, or holds one, is never taken for saved copies:
// nothing it points to moves into the game, and no saved copy goes into it.
TEST_F(LinkTest, LinksInBackupAreNeverFollowed) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& backup, const fs::path& outside)> make;
    };
    const Case cases[] = {
        {"Backup is a link",
         [](const fs::path& b, const fs::path& o) {
             fs::create_directory_symlink(o, b);
         }},
        {"a folder in Backup is a link",
         [](const fs::path& b, const fs::path& o) {
             fs::create_directories(b);
             fs::create_directory_symlink(o / "odf", b / "odf");
         }},
        {"the list of added files is a link",
         [](const fs::path& b, const fs::path& o) {
             fs::create_directories(b);
             fs::create_symlink(o / "passwd", b / std::string(ModEngine::AddedListName));
         }},
        {"a saved copy is a link",
         [](const fs::path& b, const fs::path& o) {
             fs::create_directories(b / "odf");
             fs::create_symlink(o / "a.odf", b / "odf" / "a.odf");
         }},
    };
    const Snapshot outsideBefore = snapshot(outside);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mod());
        TempPrefix::writeFile(mod("odf/a.odf"), "mod a");
        c.make(mod("Backup"), outside);

        // As installed: the game has the mod's file.
        gameFile("odf/a.odf", "mod a");
        EXPECT_FALSE(engine().uninstall("M", ModEngine::CountListed).ok());
        EXPECT_EQ(TempPrefix::readFile(game("odf/a.odf")), "mod a");
        EXPECT_EQ(snapshot(outside), outsideBefore);

        // The game's own file is replaced only once it is saved in Backup itself.
        gameFile("odf/a.odf", "game a");
        (void)engine().install("M", ModEngine::CountListed);
        EXPECT_EQ(snapshot(outside), outsideBefore);
        const fs::path saved = mod("Backup/odf/a.odf");
        if (TempPrefix::readFile(game("odf/a.odf")) != "game a") {
            EXPECT_FALSE(fs::is_symlink(mod("Backup")));
            EXPECT_FALSE(fs::is_symlink(mod("Backup/odf")));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(saved)));
            EXPECT_EQ(TempPrefix::readFile(saved), "game a");
        }
    }
}

// Removal deletes inside the mod's own folders: the empty-folder pass does
// not go through a folder link into the game.
TEST_F(LinkTest, RemovalLeavesFoldersBehindALinkAlone) {
    fs::create_directories(game("bitmaps/misc"));
    fs::create_directories(mod());
    fs::create_directory_symlink(game("bitmaps"), mod("bitmaps"));
    EXPECT_TRUE(engine().removeMod("M").ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(mod())));
    EXPECT_TRUE(fs::is_directory(game("bitmaps/misc")));
}

// Names swapped for links while the engine runs: each folder was opened
// once, so the link that takes its name is never entered.
TEST_F(LinkTest, FoldersSwappedForLinksMidwayAreNotEntered) {
    for (int i = 0; i < 20; ++i) {
        TempPrefix::writeFile(outside / "odf" / ("f" + std::to_string(i) + ".odf"), "outside");
    }
    const Snapshot outsideBefore = snapshot(outside);
    const fs::path empty = prefix.path() / "empty";
    const auto fresh = [&] {
        for (const fs::path& p : {mod(), prefix.gameHost(), empty}) {
            fs::remove_all(p);
            fs::remove_all(p.string() + "-moved");
        }
        for (int i = 0; i < 20; ++i) {
            TempPrefix::writeFile(mod("odf/f" + std::to_string(i) + ".odf"), "mod");
        }
        gameFile("odf/a.odf", "game a");
        TempPrefix::writeFile(mod("odf/a.odf"), "mod a");
        fs::create_directories(empty);
    };

    fresh();
    SwapAt hook;
    hook.when = EnginePhase::CopyingFiles;
    hook.swap = [&] {
        swapForLink(game("odf"), empty);
    };
    (void)engine().install("M", ModEngine::CountListed, &hook);
    EXPECT_TRUE(fs::is_empty(empty)) << "install wrote through the game's swapped folder";

    fresh();
    ASSERT_TRUE(engine().install("M", ModEngine::CountListed).ok());
    hook.when = EnginePhase::RestoringBackup;
    hook.swap = [&] {
        swapForLink(mod("Backup/odf"), outside / "odf");
    };
    (void)engine().uninstall("M", ModEngine::CountListed, &hook);
    EXPECT_EQ(snapshot(outside), outsideBefore) << "uninstall took from a swapped Backup folder";
    EXPECT_EQ(TempPrefix::readFile(game("odf/a.odf")), "game a");

    fresh();
    hook.when.reset();
    hook.swap = [&] {
        swapForLink(mod(), outside);
    };
    (void)engine().removeMod("M", &hook);
    EXPECT_EQ(snapshot(outside), outsideBefore) << "removal deleted through a swapped mod folder";
    EXPECT_FALSE(fs::exists(fs::symlink_status(mod())));
}

} // namespace
} // namespace pellor
