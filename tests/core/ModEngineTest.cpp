// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ModEngine.h"

#include "core/FileSystemService.h"
#include "core/ModLibrary.h"
#include "support/TempPrefix.h"
#include "ui/text/EngineTexts.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using pellor::test::TempPrefix;

namespace pellor {
namespace {

// Every regular file below a folder: relative path -> (contents, mtime).
using Snapshot = std::map<std::string, std::pair<std::string, fs::file_time_type>>;

Snapshot snapshot(const fs::path& root) {
    Snapshot s;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file() && !e.is_symlink()) {
            s[fs::relative(e.path(), root).string()] = {TempPrefix::readFile(e.path()),
                                                        fs::last_write_time(e.path())};
        }
    }
    return s;
}

struct Recorder final : EngineProgress {
    std::vector<std::string> phases;
    std::vector<double> values;
    void phase(EnginePhase p) override { phases.emplace_back(phaseCaption(p)); }
    void value(double v) override { values.push_back(v); }
};

class ModEngineTest : public ::testing::Test {
protected:
    ModEngineTest() { fs::create_directories(prefix.gameHost()); }

    fs::path game(const std::string& rel) const { return prefix.gameHost() / rel; }
    fs::path mod(const std::string& name, const std::string& rel = "") const {
        return rel.empty() ? prefix.modsHost() / name : prefix.modsHost() / name / rel;
    }
    // A game file with a fixed old modification time, so that a copy that
    // loses it shows.
    fs::path gameFile(const std::string& rel, const std::string& bytes) const {
        return prefix.writeGameFile(rel, bytes);
    }
    fs::path modFile(const std::string& name, const std::string& rel,
                     const std::string& bytes) const {
        return TempPrefix::writeFile(mod(name, rel), bytes);
    }
    ModEngine engine(EngineOptions options = {}) {
        return ModEngine(service, std::string(TempPrefix::GameDirectory),
                         std::string(TempPrefix::PellorDirectory), options);
    }
    bool installed(const std::string& name) const {
        return isInstalled(service, TempPrefix::PellorDirectory, TempPrefix::GameDirectory, name);
    }
    std::int64_t count(const std::string& name) {
        return static_cast<std::int64_t>(engine().countFiles(name));
    }

    TempPrefix prefix;
    FileSystemService service{PathMapper(prefix.path())};
};

// The whole round trip on a mod that touches every kind of file: replaced,
// added, read-only, in the root, ModInfo.txt in several folders, a folder the
// table does not know. Run with one big batch, with one file per batch, and
// with batches of a file from each of three folders.
TEST_F(ModEngineTest, InstallThenUninstallGivesTheGameBackExactly) {
    for (std::size_t batch : {std::size_t{2000}, std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE(batch);
        gameFile("odf/ships/fdestroy.odf", "game destroyer");
        TempPrefix::setReadOnly(gameFile("odf/ships/READONLY.ODF", "game read-only"));
        gameFile("Readme.txt", "game readme");
        gameFile("odf/other.odf", "game other");
        const Snapshot before = snapshot(prefix.gameHost());

        modFile("M", "odf/ships/fdestroy.odf", "mod destroyer");
        modFile("M", "odf/ships/readonly.odf", "mod read-only"); // other letter case
        modFile("M", "odf/ships/fnew.odf", "mod new");
        modFile("M", "odf/ships/deeper/skip.odf", "not in a known folder");
        modFile("M", "Readme.txt", "mod readme");
        modFile("M", "ModPic.bmp", "mod picture");
        modFile("M", "ModInfo.txt", "info");
        modFile("M", "odf/ModInfo.txt", "info");
        modFile("M", "odf/modinfo.TXT", "in any letter case");

        Recorder progress;
        const std::int64_t n = count("M");
        ASSERT_EQ(n, 8);
        EngineReport r = engine({batch}).install("M", n, &progress);
        EXPECT_TRUE(r.ok()) << r.failures.front().text();
        EXPECT_EQ(r.copied, 5u);
        EXPECT_EQ(r.saved, 3u);
        EXPECT_EQ(progress.phases, (std::vector<std::string>{"Creating backup", "Copying files"}));
        std::vector<double> expected;
        for (int i = 0; i < 8; ++i) {
            expected.push_back(100.0 * i / 8);
        }
        EXPECT_EQ(progress.values, expected);

        EXPECT_TRUE(installed("M"));
        EXPECT_EQ(TempPrefix::readFile(game("odf/ships/fdestroy.odf")), "mod destroyer");
        EXPECT_EQ(TempPrefix::readFile(game("odf/ships/READONLY.ODF")), "mod read-only");
        EXPECT_FALSE(fs::exists(game("odf/ships/readonly.odf")));
        EXPECT_EQ(TempPrefix::readFile(game("odf/ships/fnew.odf")), "mod new");
        EXPECT_EQ(TempPrefix::readFile(game("ModPic.bmp")), "mod picture");
        EXPECT_FALSE(fs::exists(game("ModInfo.txt")));
        EXPECT_FALSE(fs::exists(game("odf/ModInfo.txt")));
        EXPECT_FALSE(fs::exists(game("odf/modinfo.TXT")));
        EXPECT_FALSE(fs::exists(game("odf/ships/deeper")));
        // Every known folder exists in the game now, used or not.
        EXPECT_TRUE(fs::is_directory(game("Textures/Rgb")));

        // Backup: the game's copies with their times, nothing for new files,
        // no empty folders, and the hidden list of what was added.
        const Snapshot backup = snapshot(mod("M", "Backup"));
        EXPECT_EQ(backup.at("odf/ships/fdestroy.odf"), before.at("odf/ships/fdestroy.odf"));
        EXPECT_EQ(backup.at("odf/ships/readonly.odf"), before.at("odf/ships/READONLY.ODF"));
        EXPECT_EQ(backup.at("Readme.txt"), before.at("Readme.txt"));
        EXPECT_EQ(backup.size(), 5u); // the three copies, the list and the install's number
        EXPECT_TRUE(backup.contains(std::string(ModEngine::AddedListName)));
        EXPECT_EQ(TempPrefix::readFile(mod("M", "Backup/.pellor-order")), "1\n");
        EXPECT_FALSE(fs::exists(mod("M", "Backup/Textures")));
        EXPECT_TRUE(
            service.listNames(std::string(TempPrefix::PellorDirectory) + "\\mods\\M\\Backup\\*.*",
                              ListMode::FilesOnly) == std::vector<std::string>{"Readme.txt"});

        progress = {};
        r = engine({batch}).uninstall("M", n, &progress);
        EXPECT_TRUE(r.ok()) << r.failures.front().text();
        EXPECT_EQ(r.restored, 3u);
        EXPECT_EQ(r.deleted, 2u);
        EXPECT_EQ(progress.phases, (std::vector<std::string>{"Deleting files", "Restoring backup",
                                                             "Deleting backup"}));
        EXPECT_EQ(snapshot(prefix.gameHost()), before);
        EXPECT_FALSE(fs::exists(mod("M", "Backup")));
        EXPECT_FALSE(installed("M"));
        // A read-only game file comes back with normal attributes.
        EXPECT_NE(fs::status(game("odf/ships/READONLY.ODF")).permissions() & fs::perms::owner_write,
                  fs::perms::none);
        EXPECT_TRUE(fs::is_directory(game("Textures/Rgb")));
        EXPECT_EQ(snapshot(mod("M")).size(), 9u);

        fs::remove_all(prefix.gameHost());
        fs::remove_all(mod("M"));
    }
}

// The mod's ModInfo.txt spelled otherwise ("modinfo.txt", as a mod made on
// Linux may have it) stays in the mod too: the game's root gets no texts
// file of the mod's, and the game's own is never replaced.
TEST_F(ModEngineTest, ModInfoInAnyLetterCaseStaysInTheMod) {
    gameFile("MODINFO.TXT", "the game's own");
    const Snapshot before = snapshot(prefix.gameHost());
    modFile("M", "modinfo.txt", "Author: me\r\n");
    modFile("M", "odf/a.odf", "a");
    EngineReport r = engine().install("M", ModEngine::CountListed);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(r.copied, 1u);
    EXPECT_EQ(r.saved, 0u);
    EXPECT_EQ(TempPrefix::readFile(game("MODINFO.TXT")), "the game's own");
    EXPECT_FALSE(fs::exists(game("modinfo.txt")));
    r = engine().uninstall("M", ModEngine::CountListed);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
}

TEST_F(ModEngineTest, UninstallProgressFollowsFoldersThenSavedCopies) {
    gameFile("odf/a.odf", "game");
    modFile("M", "odf/a.odf", "mod");
    modFile("M", "odf/b.odf", "mod");
    modFile("M", "ModInfo.txt", "info");
    ASSERT_TRUE(engine().install("M", 3).ok());
    Recorder progress;
    ASSERT_TRUE(engine().uninstall("M", 4, &progress).ok());
    // Deleting the one added file takes its share of the first half (one
    // of the two files deleted or restored), then 79 folder steps of the
    // restore over the rest of that half (two files in "odf\", the third in
    // the root, last), then 50 + 50 k / c for the two files that are not
    // ModInfo.txt.
    ASSERT_EQ(progress.values.size(), 1u + 79u + 2u);
    EXPECT_EQ(progress.values[0], 25.0);  // b.odf deleted
    EXPECT_EQ(progress.values[54], 25.0); // at odf\ (entry 53), before its files
    EXPECT_EQ(progress.values[55], 37.5); // after its two files
    EXPECT_EQ(progress.values[79], 37.5); // before the root
    EXPECT_EQ(progress.values[80], 75.0);
    EXPECT_EQ(progress.values[81], 100.0);
}

// A mod that only adds files is uninstalled in its deleting phase alone:
// the bar moves through it, file by file, never backwards.
TEST_F(ModEngineTest, UninstallProgressMovesWhileDeletingAddedFiles) {
    for (int i = 0; i < 40; ++i) {
        modFile("M", "odf/new" + std::to_string(i) + ".odf", "mod");
    }
    ASSERT_TRUE(engine().install("M", 40).ok());
    Recorder progress;
    ASSERT_TRUE(engine().uninstall("M", 40, &progress).ok());
    ASSERT_FALSE(progress.values.empty());
    EXPECT_GE(std::count_if(progress.values.begin(), progress.values.end(),
                            [](double v) { return v > 0 && v <= 50; }),
              40);
    EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
    EXPECT_EQ(progress.values.back(), 100.0);
}

TEST_F(ModEngineTest, ModThatOnlyAddsFilesCountsAsInstalledWithAnEmptyBackup) {
    modFile("M", "odf/new.odf", "mod");
    ASSERT_TRUE(engine().install("M", 1).ok());
    EXPECT_TRUE(installed("M"));
    EXPECT_TRUE(service
                    .list(std::string(TempPrefix::PellorDirectory) + "\\mods\\M\\Backup\\*.*",
                          ListMode::WithFolders)
                    .size() == 2); // "." and ".." only
    ASSERT_TRUE(engine().uninstall("M", 1).ok());
    EXPECT_FALSE(fs::exists(game("odf/new.odf")));
    EXPECT_FALSE(fs::exists(mod("M", "Backup")));
}

// Reinstalling takes the earlier installation out first, so the saved copy
// stays the game's own file and not the mod's.
TEST_F(ModEngineTest, ReinstallKeepsTheGamesOwnCopy) {
    gameFile("odf/a.odf", "game");
    const Snapshot before = snapshot(prefix.gameHost());
    modFile("M", "odf/a.odf", "mod v1");
    ASSERT_TRUE(engine().install("M", 1).ok());
    modFile("M", "odf/a.odf", "mod v2");
    ASSERT_TRUE(engine().uninstall("M", 1).ok());
    ASSERT_TRUE(engine().install("M", 1).ok());
    EXPECT_EQ(TempPrefix::readFile(game("odf/a.odf")), "mod v2");
    EXPECT_EQ(TempPrefix::readFile(mod("M", "Backup/odf/a.odf")), "game");
    // Installing over a kept Backup never replaces a saved copy either.
    ASSERT_TRUE(engine().install("M", 1).ok());
    EXPECT_EQ(TempPrefix::readFile(mod("M", "Backup/odf/a.odf")), "game");
    ASSERT_TRUE(engine().uninstall("M", 1).ok());
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
}

TEST_F(ModEngineTest, TwoOverlappingModsInBothUninstallOrders) {
    struct Case {
        const char* first;
        const char* second;
        const char* afterFirst; // shared.odf after the first uninstall
        const char* afterBoth;
    };
    // Whichever goes first, the game holds the other one's file and then its own.
    for (const Case c : {Case{"B", "A", "A", "game"}, Case{"A", "B", "B", "game"}}) {
        SCOPED_TRACE(c.first);
        gameFile("odf/shared.odf", "game");
        modFile("A", "odf/shared.odf", "A");
        modFile("B", "odf/shared.odf", "B");
        ASSERT_TRUE(engine().install("A", 1).ok());
        ASSERT_TRUE(engine().install("B", 1).ok());
        EXPECT_EQ(TempPrefix::readFile(game("odf/shared.odf")), "B");
        ASSERT_TRUE(engine().uninstall(c.first, 1).ok());
        EXPECT_EQ(TempPrefix::readFile(game("odf/shared.odf")), c.afterFirst);
        ASSERT_TRUE(engine().uninstall(c.second, 1).ok());
        EXPECT_EQ(TempPrefix::readFile(game("odf/shared.odf")), c.afterBoth);
        EXPECT_FALSE(installed("A"));
        EXPECT_FALSE(installed("B"));
        fs::remove_all(prefix.gameHost());
        fs::remove_all(prefix.modsHost());
    }
}

// Uninstall deletes only what the install put there.
TEST_F(ModEngineTest, FileAddedToTheModAfterItsInstallLeavesTheGamesFileAlone) {
    gameFile("odf/later.odf", "game's own");
    modFile("M", "odf/a.odf", "mod");
    ASSERT_TRUE(engine().install("M", 1).ok());
    modFile("M", "odf/later.odf", "added to the mod later");
    EngineReport r = engine().uninstall("M", 2);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(TempPrefix::readFile(game("odf/later.odf")), "game's own");
    EXPECT_FALSE(fs::exists(game("odf/a.odf")));
}

// A mod updated in place while installed: uninstall works from what the
// install recorded and saved, not from the mod's present files.
TEST_F(ModEngineTest, ModChangedAfterItsInstallComesOutWhole) {
    gameFile("odf/dropped.odf", "game dropped");
    gameFile("odf/changed.odf", "game changed");
    gameFile("Readme.txt", "game readme");
    const Snapshot before = snapshot(prefix.gameHost());
    modFile("M", "odf/dropped.odf", "mod v1");
    modFile("M", "odf/changed.odf", "mod v1");
    modFile("M", "odf/ships/added.odf", "mod v1");
    modFile("M", "Readme.txt", "mod v1");
    ASSERT_TRUE(engine().install("M", ModEngine::CountListed).ok());

    // Version 2 drops a replaced and an added file, changes one and keeps
    // only ModInfo.txt in the root.
    fs::remove(mod("M", "odf/dropped.odf"));
    fs::remove_all(mod("M", "odf/ships"));
    fs::remove(mod("M", "Readme.txt"));
    modFile("M", "odf/changed.odf", "mod v2");
    modFile("M", "ModInfo.txt", "info");

    Recorder progress;
    const EngineReport r = engine().uninstall("M", ModEngine::CountListed, &progress);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(r.restored, 3u);
    EXPECT_EQ(r.deleted, 1u);
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    EXPECT_FALSE(fs::exists(mod("M", "Backup")));
    EXPECT_FALSE(installed("M"));
    EXPECT_EQ(progress.values.back(), 100.0);
}

// A saved copy shares its game file's data until the mod's file takes the
// game's name: when that copy fails, the game file stays as it was, and
// uninstall still empties Backup. A read-only game file is saved with normal
// attributes and comes back with them.
TEST_F(ModEngineTest, GameFileThatIsNotReplacedKeepsItsContentAndBackupStillGoes) {
    gameFile("odf/a.odf", "game a");
    gameFile("odf/b.odf", "game b");
    TempPrefix::setReadOnly(game("odf/b.odf"));
    const Snapshot before = snapshot(prefix.gameHost());
    fs::create_directories(mod("M", "odf"));
    fs::create_symlink("/dev/null", mod("M", "odf/a.odf")); // listed, but not a file to copy
    modFile("M", "odf/b.odf", "mod b");

    EngineReport r = engine().install("M", 2);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.copied, 1u);
    EXPECT_EQ(TempPrefix::readFile(game("odf/a.odf")), "game a");
    EXPECT_EQ(TempPrefix::readFile(game("odf/b.odf")), "mod b");
    EXPECT_EQ(TempPrefix::readFile(mod("M", "Backup/odf/b.odf")), "game b");
    EXPECT_NE(fs::status(mod("M", "Backup/odf/b.odf")).permissions() & fs::perms::owner_write,
              fs::perms::none);

    r = engine().uninstall("M", 2);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    EXPECT_NE(fs::status(game("odf/b.odf")).permissions() & fs::perms::owner_write,
              fs::perms::none);
    EXPECT_FALSE(fs::exists(mod("M", "Backup")));
}

// A restore that fails keeps its saved copy, Backup and the installed mark;
// uninstalling again once the cause is gone finishes the job.
TEST_F(ModEngineTest, FailingRestoreKeepsItsSavedCopyUntilAnotherUninstall) {
    gameFile("odf/ships/a.odf", "game a");
    gameFile("odf/b.odf", "game b");
    const Snapshot before = snapshot(prefix.gameHost());
    modFile("M", "odf/ships/a.odf", "mod a");
    modFile("M", "odf/b.odf", "mod b");
    modFile("M", "odf/ships/c.odf", "mod c");
    ASSERT_TRUE(engine().install("M", 3).ok());

    // The game's folder vanishes (moved away) while the mod is installed.
    fs::rename(game("odf/ships"), game("odf/ships-away"));
    EngineReport r = engine().uninstall("M", 3);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.restored, 1u);
    EXPECT_TRUE(installed("M"));
    EXPECT_EQ(TempPrefix::readFile(mod("M", "Backup/odf/ships/a.odf")), "game a");
    EXPECT_FALSE(fs::exists(mod("M", "Backup/odf/b.odf")));
    EXPECT_EQ(TempPrefix::readFile(game("odf/b.odf")), "game b");

    // Removing the mod now would lose the saved copy: it is refused.
    EXPECT_FALSE(engine().removeMod("M").ok());
    EXPECT_TRUE(fs::exists(mod("M", "Backup/odf/ships/a.odf")));

    fs::rename(game("odf/ships-away"), game("odf/ships"));
    r = engine().uninstall("M", 3);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    EXPECT_FALSE(installed("M"));
}

// An added file that cannot be deleted keeps Backup and its list, and a
// reinstall over that Backup does not take the mod's file for the game's.
TEST_F(ModEngineTest, AddedFileThatCannotGoKeepsBackupForTheNextUninstall) {
    modFile("M", "odf/new.odf", "mod");
    ASSERT_TRUE(engine().install("M", 1).ok());
    TempPrefix::setReadOnly(game("odf/new.odf"));
    EXPECT_FALSE(engine().uninstall("M", 1).ok());
    EXPECT_TRUE(installed("M"));
    EXPECT_TRUE(fs::exists(game("odf/new.odf")));

    TempPrefix::setReadOnly(game("odf/new.odf"), false);
    ASSERT_TRUE(engine().install("M", 1).ok());
    EXPECT_FALSE(fs::exists(mod("M", "Backup/odf/new.odf")));
    ASSERT_TRUE(engine().uninstall("M", 1).ok());
    EXPECT_FALSE(fs::exists(game("odf/new.odf")));
    EXPECT_FALSE(installed("M"));
}

TEST_F(ModEngineTest, MoreThanTenThousandFilesAllGoInAndOut) {
    const std::size_t total = 10'050;
    for (std::size_t i = 0; i < total; ++i) {
        const std::string rel = (i % 2 ? "bmp/f" : "Textures/f") + std::to_string(i) + ".x";
        if (i % 3 == 0) {
            gameFile(rel, "game");
        }
        modFile("M", rel, "mod");
    }
    const Snapshot before = snapshot(prefix.gameHost());
    EngineReport r = engine().install("M", static_cast<std::int64_t>(total));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.copied, total);
    EXPECT_EQ(r.saved, (total + 2) / 3);
    EXPECT_EQ(TempPrefix::readFile(game("bmp/f10049.x")), "mod");
    r = engine().uninstall("M", static_cast<std::int64_t>(total));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    EXPECT_FALSE(fs::exists(mod("M", "Backup")));
}

// The known folders are worked on side by side: with one thread or many,
// and with batches of every size, the same files go in and come out, the
// same steps fail and are reported in the same order (a batch's saves before
// its copies, each in the mod's file order), and progress shows the same
// values in the same order.
TEST_F(ModEngineTest, ManyThreadsDoAndReportWhatOneDoes) {
    const char* folders[] = {
        "",          "odf/", "odf/ships/", "bitmaps/main/", "sounds/", "sounds/effects/",
        "Textures/", "bmp/"};
    const auto makeFixture = [&] {
        for (const char* folder : folders) {
            for (int k = 0; k < 9; ++k) {
                const std::string rel = std::string(folder) + "f" + std::to_string(k) + ".dat";
                if (k % 3 == 0) {
                    gameFile(rel, "game " + rel);
                }
                modFile("M", rel, "mod " + rel);
            }
            // A game folder where a replaced file would be saved from, and a
            // pipe among the mod's files: a failed save and a failed copy.
            fs::create_directories(game(std::string(folder) + "taken.dat"));
            modFile("M", std::string(folder) + "taken.dat", "mod");
            ASSERT_EQ(::mkfifo(mod("M", std::string(folder) + "pipe.dat").c_str(), 0644), 0);
        }
    };
    struct Run {
        EngineReport install;
        EngineReport uninstall;
        std::vector<double> installProgress;
        std::vector<double> uninstallProgress;
    };
    const auto run = [&](unsigned workers, std::size_t batch) {
        makeFixture();
        const Snapshot before = snapshot(prefix.gameHost());
        Run r;
        Recorder progress;
        r.install = engine({batch, workers}).install("M", ModEngine::CountListed, &progress);
        r.installProgress = progress.values;
        progress = {};
        r.uninstall = engine({batch, workers}).uninstall("M", ModEngine::CountListed, &progress);
        r.uninstallProgress = progress.values;
        EXPECT_EQ(snapshot(prefix.gameHost()), before);
        fs::remove_all(prefix.gameHost());
        fs::remove_all(mod("M"));
        return r;
    };

    const Run one = run(1, 2000);
    ASSERT_EQ(one.install.failures.size(), 16u);
    const std::vector<std::string> failed = one.install.failureTexts();
    // Known folders in the game's order, the root last.
    EXPECT_TRUE(failed.front().starts_with("Cannot save bitmaps\\main\\taken.dat"))
        << failed.front();
    EXPECT_TRUE(failed[1].starts_with("Cannot save bmp\\taken.dat")) << failed[1];
    EXPECT_TRUE(failed[7].starts_with("Cannot save taken.dat")) << failed[7];
    EXPECT_TRUE(failed[8].starts_with("Cannot copy bitmaps\\main\\pipe.dat")) << failed[8];
    EXPECT_TRUE(failed.back().starts_with("Cannot copy pipe.dat")) << failed.back();
    EXPECT_EQ(one.install.copied, 8u * 9u);
    EXPECT_EQ(one.install.saved, 8u * 3u);
    EXPECT_EQ(one.installProgress.size(), 8u * 11u);
    EXPECT_TRUE(std::is_sorted(one.installProgress.begin(), one.installProgress.end()));
    EXPECT_TRUE(one.uninstall.ok()) << one.uninstall.failures.front().text();
    EXPECT_EQ(one.uninstall.restored, 8u * 3u);
    EXPECT_EQ(one.uninstall.deleted, 8u * 6u);

    for (const auto& [workers, batch] :
         std::vector<std::pair<unsigned, std::size_t>>{{8, 2000}, {3, 2000}, {8, 7}, {1, 7}}) {
        SCOPED_TRACE(std::to_string(workers) + " threads, batches of " + std::to_string(batch));
        const Run many = run(workers, batch);
        if (batch == 2000) {
            EXPECT_EQ(many.install.failureTexts(), failed);
        } else {
            // Smaller batches report each batch's saves before its copies.
            std::vector<std::string> sorted = many.install.failureTexts();
            std::vector<std::string> expected = failed;
            std::sort(sorted.begin(), sorted.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(sorted, expected);
        }
        EXPECT_EQ(many.install.copied, one.install.copied);
        EXPECT_EQ(many.install.saved, one.install.saved);
        EXPECT_EQ(many.installProgress, one.installProgress);
        EXPECT_EQ(many.uninstall.failureTexts(), one.uninstall.failureTexts());
        EXPECT_EQ(many.uninstall.restored, one.uninstall.restored);
        EXPECT_EQ(many.uninstall.deleted, one.uninstall.deleted);
        EXPECT_EQ(many.uninstallProgress, one.uninstallProgress);
    }
}

// Without Backup uninstall deletes only what is plainly the mod's: the game
// files that hold the mod's bytes, and that no installed mod put there or
// saved. Nothing comes back for a file deleted, so nothing else goes. A
// Backup without the record is an earlier install's only when the game
// holds the mod's files: then it is uninstalled from it.
TEST_F(ModEngineTest, UninstallWithoutTheRecord) {
    modFile("Other", "odf/added.odf", "other's");
    modFile("Other", "odf/replaced.odf", "other's");
    gameFile("odf/replaced.odf", "game's own");
    ASSERT_TRUE(engine().install("Other", ModEngine::CountListed).ok());
    struct Case {
        const char* file;
        const char* inGame; // nullptr: not there
        bool deleted;
    };
    const Case cases[] = {
        {"odf/same.odf", "mod", true},
        {"odf/Upper.ODF", "mod", true},
        {"odf/changed.odf", "mod, edited by hand", false},
        {"odf/empty.odf", "", false},
        {"odf/missing.odf", nullptr, false},
        {"odf/added.odf", "mod", false},    // Other added it: its uninstall deletes it
        {"odf/replaced.odf", "mod", false}, // Other saved the game's: its uninstall restores it
    };
    for (const Case& c : cases) {
        modFile("M", c.file, "mod");
        if (c.inGame) {
            gameFile(c.file, c.inGame);
        }
    }
    modFile("M", "ModInfo.txt", "info");
    gameFile("ModInfo.txt", "info");
    EXPECT_EQ(engine().countForcedDeletions("M"), 2u);
    EngineReport r = engine().uninstall("M", 3);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.deleted, 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(fs::exists(game(c.file)), c.inGame && !c.deleted);
    }
    EXPECT_TRUE(fs::exists(game("ModInfo.txt")));
    ASSERT_TRUE(engine().uninstall("Other", ModEngine::CountListed).ok());
    EXPECT_EQ(TempPrefix::readFile(game("odf/replaced.odf")), "game's own");
    fs::remove_all(mod("Other"));
    for (const Case& c : cases) {
        fs::remove(game(c.file));
        fs::remove(mod("M", c.file));
    }
    gameFile("odf/a.odf", "mod's version");
    gameFile("odf/b.odf", "mod's version");
    modFile("M", "odf/a.odf", "mod");
    modFile("M", "odf/b.odf", "mod");

    gameFile("odf/a.odf", "mod");
    gameFile("odf/b.odf", "mod");
    modFile("M", "Backup/odf/a.odf", "game a"); // an earlier install's Backup
    EXPECT_EQ(engine().backupKind("M"), BackupKind::Earlier);
    EXPECT_TRUE(installed("M"));
    r = engine().uninstall("M", 3);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(TempPrefix::readFile(game("odf/a.odf")), "game a");
    EXPECT_FALSE(fs::exists(game("odf/b.odf")));
    EXPECT_FALSE(fs::exists(mod("M", "Backup")));

    // One byte differs: the game does not hold the mod, the Backup is not
    // an install's, and nothing in it goes into the game.
    gameFile("odf/a.odf", "mod");
    gameFile("odf/b.odf", "moD");
    modFile("M", "Backup/odf/a.odf", "game a");
    EXPECT_EQ(engine().backupKind("M"), BackupKind::Foreign);
    EXPECT_FALSE(installed("M"));
    r = engine().uninstall("M", 3);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_FALSE(fs::exists(game("odf/a.odf")));
    EXPECT_EQ(TempPrefix::readFile(mod("M", "Backup/odf/a.odf")), "game a");
}

// A Backup that came with the mod (its author's, or a file of that name) is
// no install: it is moved aside by the install, never put into the game, and
// removing the mod leaves the game alone.
TEST_F(ModEngineTest, BackupPellorDidNotMakeIsSetAsideAndNeverUsed) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* aside;
    };
    const Case cases[] = {
        {"the author's copies",
         [this] {
             modFile("M", "Backup/odf/a.odf", "author's a");
             modFile("M", "Backup/odf/new.odf", "author's new");
         },
         "Backup (not made by Pellor)"},
        {"a file named Backup", [this] { modFile("M", "BACKUP", "not a folder"); },
         "Backup (not made by Pellor)"},
        {"an empty one, with an earlier one set aside",
         [this] {
             fs::create_directories(mod("M", "backup"));
             modFile("M", "Backup (not made by Pellor)/x", "set aside before");
         },
         "Backup (not made by Pellor) 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gameFile("odf/a.odf", "game a");
        const Snapshot gameBefore = snapshot(prefix.gameHost());
        modFile("M", "odf/a.odf", "mod a");
        modFile("M", "odf/new.odf", "mod new");
        c.make();
        EXPECT_EQ(engine().backupKind("M"), BackupKind::Foreign);
        EXPECT_FALSE(engine().hasBackup("M"));
        EXPECT_FALSE(installed("M"));

        EngineReport r = engine().removeMod("M");
        EXPECT_TRUE(r.ok()) << r.failures.front().text();
        EXPECT_EQ(snapshot(prefix.gameHost()), gameBefore);
        EXPECT_FALSE(fs::exists(mod("M")));

        modFile("M", "odf/a.odf", "mod a");
        modFile("M", "odf/new.odf", "mod new");
        c.make();
        const Snapshot modBefore = snapshot(mod("M"));
        EXPECT_EQ(engine().setAsideName("M"), c.aside);
        r = engine().install("M", ModEngine::CountListed);
        EXPECT_TRUE(r.ok()) << r.failures.front().text();
        EXPECT_EQ(r.setAside, c.aside);
        EXPECT_EQ(r.saved, 1u);
        EXPECT_EQ(snapshot(mod("M")).size(), modBefore.size() + 3)
            << "Backup: a copy, the record, the install's number";
        EXPECT_EQ(TempPrefix::readFile(mod("M", "Backup/odf/a.odf")), "game a");
        EXPECT_TRUE(installed("M"));
        r = engine().uninstall("M", ModEngine::CountListed);
        EXPECT_TRUE(r.ok()) << r.failures.front().text();
        EXPECT_EQ(snapshot(prefix.gameHost()), gameBefore);
        // The mod folder holds what it came with, under the new name.
        Snapshot modAfter = snapshot(mod("M"));
        Snapshot expected;
        for (const auto& [rel, file] : modBefore) {
            const bool inBackup =
                rel.size() >= 6 && (rel.starts_with("Backup") || rel.starts_with("BACKUP"));
            const bool aside = rel.starts_with("Backup (");
            // A folder takes the new name; a file goes into a folder of it.
            const std::string aside0(c.aside);
            const std::string moved = rel.size() == 6 ? aside0 + "/" + rel : aside0 + rel.substr(6);
            expected[inBackup && !aside ? moved : rel] = file;
        }
        EXPECT_EQ(modAfter, expected);
        fs::remove_all(prefix.gameHost());
        fs::remove_all(mod("M"));
    }
}

TEST_F(ModEngineTest, LeftoversOfAnInterruptedRunAreRemoved) {
    gameFile("odf/a.odf", "game");
    modFile("M", "odf/a.odf", "mod");
    ASSERT_TRUE(engine().install("M", 1).ok());
    TempPrefix::writeFile(game("odf/.pellor-tmp-abc123"), "half a copy");
    TempPrefix::writeFile(game(".pellor-tmp-root"), "half a copy");
    TempPrefix::writeFile(mod("M", "Backup/odf/.pellor-tmp-x"), "half a saved copy");
    TempPrefix::writeFile(mod("M", ".pellor-Backup-old/odf/a.odf"), "half removed");
    ASSERT_TRUE(engine().uninstall("M", 1).ok());
    EXPECT_EQ(snapshot(prefix.gameHost()).size(), 1u);
    EXPECT_EQ(TempPrefix::readFile(game("odf/a.odf")), "game");
    EXPECT_FALSE(fs::exists(mod("M", ".pellor-Backup-old")));
    EXPECT_FALSE(fs::exists(mod("M", "Backup")));

    TempPrefix::writeFile(game("odf/.pellor-tmp-again"), "half a copy");
    TempPrefix::writeFile(mod("M", ".pellor-Backup-new/.pellor-added"), "half made");
    ASSERT_TRUE(engine().install("M", 1).ok());
    EXPECT_FALSE(fs::exists(game("odf/.pellor-tmp-again")));
    EXPECT_FALSE(fs::exists(mod("M", ".pellor-Backup-new")));
}

// A crash (or a kill while another thread works) can stop an install
// between giving a read-only game file its second name in Backup and giving
// it normal attributes: uninstall still drops that name and Backup goes.
TEST_F(ModEngineTest, ReadOnlySecondNameLeftByAnInterruptedSaveGoes) {
    const fs::path a = gameFile("odf/ships/a.odf", "game a");
    TempPrefix::setReadOnly(a);
    const auto before = snapshot(prefix.gameHost());
    modFile("M", "odf/ships/a.odf", "mod a");
    const fs::path backup = TempPrefix::makeInstalledBackup(mod("M"));
    fs::create_directories(backup / "odf" / "ships");
    fs::create_hard_link(a, backup / "odf" / "ships" / "a.odf");

    const EngineReport r = engine().uninstall("M", 1);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_FALSE(installed("M"));
}

TEST_F(ModEngineTest, RemovingAnInstalledModUninstallsItFirst) {
    gameFile("odf/a.odf", "game");
    const Snapshot before = snapshot(prefix.gameHost());
    modFile("M", "odf/a.odf", "mod");
    modFile("M", "odf/new.odf", "mod");
    TempPrefix::setReadOnly(modFile("M", "odf/ships/ro.odf", "read-only"));
    modFile("M", "Readme.txt", "readme");
    modFile("M", "odf/ships/deeper/x", "beyond the known folders");
    ASSERT_TRUE(engine().install("M", 5).ok());
    EngineReport r = engine().removeMod("M");
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_FALSE(fs::exists(mod("M")));
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
}

// Deleting a mod never reaches through a link into the folder it points at.
TEST_F(ModEngineTest, RemovingAModUnlinksLinksAndLeavesTheirTargets) {
    const fs::path elsewhere = prefix.path() / "elsewhere";
    TempPrefix::writeFile(elsewhere / "ships" / "precious.odf", "keep me");
    TempPrefix::writeFile(elsewhere / "other.txt", "keep me too");
    fs::create_directories(mod("M"));
    fs::create_directory_symlink(elsewhere, mod("M", "odf"));
    fs::create_directory_symlink(elsewhere, mod("M", "deep"));
    fs::create_symlink(elsewhere / "other.txt", mod("M", "Readme.txt"));
    EngineReport r = engine().removeMod("M");
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(mod("M"))));
    EXPECT_EQ(TempPrefix::readFile(elsewhere / "ships" / "precious.odf"), "keep me");
    EXPECT_EQ(TempPrefix::readFile(elsewhere / "other.txt"), "keep me too");
}

TEST_F(ModEngineTest, NewModFolderNamesStayInsideTheModsFolder) {
    fs::create_directories(mod("Existing"));
    const std::pair<const char*, NewFolderResult> cases[] = {
        {"Fresh Mod", NewFolderResult::Made},
        {"existing", NewFolderResult::AlreadyExists}, // letter case does not matter
        {"Exi*", NewFolderResult::InvalidName},       // refused before it could match as a pattern
        {"Exi?ting", NewFolderResult::InvalidName},
        {"..", NewFolderResult::InvalidName},
        {".", NewFolderResult::InvalidName},
        {"..\\Escaped", NewFolderResult::InvalidName},
        {"a/b", NewFolderResult::InvalidName},
        {"a\\b", NewFolderResult::InvalidName},
        {"bar|name", NewFolderResult::InvalidName},
        {"a<b>", NewFolderResult::InvalidName},
        {"a:b", NewFolderResult::InvalidName},
        {"say \"hi\"", NewFolderResult::InvalidName},
        {"tab\there", NewFolderResult::InvalidName},
        // Device names, in any letter case and with any extension.
        {"CON", NewFolderResult::InvalidName},
        {"prn", NewFolderResult::InvalidName},
        {"Aux.mod", NewFolderResult::InvalidName},
        {"NUL.tar.gz", NewFolderResult::InvalidName},
        {"COM1", NewFolderResult::InvalidName},
        {"com9.txt", NewFolderResult::InvalidName},
        {"LPT1", NewFolderResult::InvalidName},
        {"lpt9", NewFolderResult::InvalidName},
        {"Mod.", NewFolderResult::InvalidName},
        {"Mod ", NewFolderResult::InvalidName},
        // Hidden on the host, so never listed.
        {".Hidden", NewFolderResult::HiddenName},
        {".pellor-archive-Ab12Cd", NewFolderResult::HiddenName},
        // Near misses are ordinary names.
        {"COM0", NewFolderResult::Made},
        {"LPT10", NewFolderResult::Made},
        {"Console", NewFolderResult::Made},
        {"NULL.mod", NewFolderResult::Made},
        {"D\u00E9fiant", NewFolderResult::Made},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(engine().makeModFolder(name), expected) << name;
    }
    EXPECT_TRUE(fs::is_directory(mod("Fresh Mod")));
    EXPECT_FALSE(fs::exists(prefix.modsHost().parent_path() / "Escaped"));
    EXPECT_FALSE(fs::exists(mod("a")));
    EXPECT_FALSE(fs::exists(mod("bar|name")));
    EXPECT_FALSE(fs::exists(mod("CON")));
    EXPECT_FALSE(fs::exists(mod("Mod.")));
    EXPECT_FALSE(fs::exists(mod(".Hidden")));
}

} // namespace
} // namespace pellor

namespace pellor {
namespace {

// A failure names the file as the player knows it, with its Windows path,
// not the host path inside the prefix.
TEST_F(ModEngineTest, FailureReasonsNameWindowsPaths) {
    fs::create_directories(game("odf/ships/fdestroy.odf")); // a folder where the file goes
    modFile("Blocked", "odf/ships/fdestroy.odf", "mod");
    const EngineReport r = engine().install("Blocked", ModEngine::CountListed);
    ASSERT_FALSE(r.ok());
    for (const std::string& reason : r.failureTexts()) {
        EXPECT_EQ(reason.find(prefix.path().string()), std::string::npos) << reason;
    }
    EXPECT_NE(r.failures.front().text().find(std::string(TempPrefix::GameDirectory) +
                                             "\\odf\\ships\\fdestroy.odf"),
              std::string::npos)
        << r.failures.front().text();
}

// Every step works relative to folders opened once, so a Backup whose paths
// lie past PATH_MAX (the mods folder deep enough, the mod's and the game's
// paths short of it) is no failure: the install saves into it and the
// uninstall gives the game back, also once the mods folder has moved there.
// (A Backup step that does fail names the saved copy: see the full-disk test.)
TEST_F(ModEngineTest, BackupPathsPastPathMaxStillWork) {
    const std::string name = std::string(195, 'n') + ".odf";
    // ...\mods\M is 3882 characters: its Backup's copy 4099, its own file 4092.
    fs::path deep = prefix.driveC() / "deep";
    std::string deepText = "C:\\deep";
    for (std::size_t left = 3882 - std::string("/mods/M").size(); deep.native().size() < left;) {
        const std::size_t n = std::min<std::size_t>(200, left - deep.native().size() - 1);
        deep /= std::string(n, 'd');
        deepText += "\\" + std::string(n, 'd');
    }
    gameFile("odf/ships/" + name, "game");
    modFile("M", "odf/ships/" + name, "mod");
    const Snapshot before = snapshot(prefix.gameHost());
    fs::create_directories(deep);
    fs::rename(prefix.modsHost(), deep / "mods");
    // Pellor's ledger of its installs lies beside the mods folder.
    const fs::path ledger = prefix.modsHost().parent_path() / ".pellor-ledger";
    ASSERT_GT((deep / "mods/M/Backup/odf/ships" / name).native().size(), std::size_t{PATH_MAX});
    ModEngine far(service, std::string(TempPrefix::GameDirectory), deepText);
    EngineReport r = far.install("M", 1);
    ASSERT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(TempPrefix::readFile(game("odf/ships/" + name)), "mod");
    r = far.uninstall("M", 1);
    ASSERT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(snapshot(prefix.gameHost()), before);

    fs::rename(deep / "mods", prefix.modsHost());
    ASSERT_TRUE(engine().install("M", 1).ok());
    fs::rename(prefix.modsHost(), deep / "mods");
    fs::rename(ledger, deep / ".pellor-ledger");
    r = far.uninstall("M", 1);
    ASSERT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
}

} // namespace
} // namespace pellor
