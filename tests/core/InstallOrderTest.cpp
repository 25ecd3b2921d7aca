// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/InstallOrder.h"

#include "core/FileSystemService.h"
#include "core/ModEngine.h"
#include "support/TempPrefix.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace pellor;
using pellor::test::Snapshot;
using pellor::test::snapshot;
using pellor::test::TempPrefix;

namespace {

// Installs overlapping mods into a temporary game folder, takes them out again in different orders
// and checks what the game and the mods' Backup folders hold after the steps. An expected state is
// computed by layering the remaining mods' files over the untouched game, later mods winning, and
// is compared with the real folder without regard to letter case. Other tests cover where the
// order comes from: a number recorded in Backup or, without one, the Backup folder's time. Engine
// objects are made anew for each operation, so what one step leaves for the next lies in the
// folders or in the shared file service.
struct ModSpec {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files; // relative path, bytes
};

// The lambda takes unsigned char because std::tolower is undefined for negative char values other
// than EOF, which bytes above 127 can be where char is signed.
std::string folded(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A folder's files as the game sees them: letter case does not matter.
using GameView = std::map<std::string, std::string>;

// Drops the modification times and keeps the bytes. Two names that differ only in letter case end
// up as one entry, so a stray second spelling shows in a comparison of plain snapshots, not in
// this view.
GameView viewOf(const Snapshot& s) {
    GameView v;
    for (const auto& [rel, file] : s) {
        v[folded(rel)] = file.first;
    }
    return v;
}

class InstallOrderTest : public ::testing::Test {
protected:
    InstallOrderTest() { fs::create_directories(prefix.gameHost()); }

    fs::path game(const std::string& rel) const { return prefix.gameHost() / rel; }
    // An empty rel is handled apart because appending an empty path would leave a trailing
    // separator on the mod folder's path.
    fs::path mod(const std::string& name, const std::string& rel = "") const {
        return rel.empty() ? prefix.modsHost() / name : prefix.modsHost() / name / rel;
    }
    fs::path gameFile(const std::string& rel, const std::string& bytes) const {
        return prefix.writeGameFile(rel, bytes);
    }
    // Returns a new engine at each call, so the tests also show that the install order survives
    // without the engine object that made it.
    ModEngine engine() {
        return ModEngine(service, std::string(TempPrefix::GameDirectory),
                         std::string(TempPrefix::PellorDirectory));
    }
    std::vector<InstalledMod> installed() const {
        return installedInOrder(service, TempPrefix::PellorDirectory, TempPrefix::GameDirectory);
    }
    std::vector<std::string> installedNames() const {
        std::vector<std::string> names;
        for (const InstalledMod& m : installed()) {
            names.push_back(m.name);
        }
        return names;
    }

    // Must be declared before service, whose initializer reads prefix.path(); members are built in
    // declaration order and destroyed in reverse.
    TempPrefix prefix;
    FileSystemService service{PathMapper(prefix.path())};
};

// Four mods that overlap in every way: the game's files replaced by several,
// a file one mod added and later ones replace, the same name in other letter
// case (in the game and between mods), a file only one mod touches.
const std::vector<ModSpec>& overlappingMods() {
    // The position in this list is the install order, for the tests as well as for expected().
    // Moving a mod changes which bytes win.
    static const std::vector<ModSpec> mods = {
        {"A",
         {{"odf/ships/fdestroy.odf", "A destroyer"},
          {"odf/ships/anew.odf", "A new"},
          {"Readme.txt", "A readme"},
          {"odf/aonly.odf", "A only"}}},
        {"B",
         {{"ODF/Ships/FDESTROY.ODF", "B destroyer"},
          {"odf/ships/ANew.odf", "B over A's new"},
          {"odf/ships/bnew.odf", "B new"}}},
        {"C",
         {{"odf/ships/fdestroy.odf", "C destroyer"},
          {"odf/ships/BNEW.odf", "C over B's new"},
          {"odf/other.odf", "C other"}}},
        {"D",
         {{"odf/ships/anew.odf", "D over the new"},
          {"readme.TXT", "D readme"},
          {"odf/other.odf", "D other"}}},
    };
    return mods;
}

// The game as the untouched one with the remaining mods installed in their order.
GameView expected(const GameView& untouched, const std::vector<std::string>& remaining) {
    GameView v = untouched;
    for (const ModSpec& m : overlappingMods()) {
        if (std::find(remaining.begin(), remaining.end(), m.name) == remaining.end()) {
            continue;
        }
        for (const auto& [rel, bytes] : m.files) {
            v[folded(rel)] = bytes;
        }
    }
    return v;
}

} // namespace

TEST_F(InstallOrderTest, EveryUninstallOrderLeavesTheRemainingModsAndThenTheUntouchedGame) {
    // Has to start sorted: std::next_permutation returns false on wrapping round to the sorted
    // order, so the loop sees all 24 orders.
    std::vector<std::string> order = {"A", "B", "C", "D"};
    do {
        SCOPED_TRACE(order[0] + order[1] + order[2] + order[3]);
        fs::remove_all(prefix.gameHost());
        fs::remove_all(prefix.modsHost());
        gameFile("odf/ships/FDestroy.odf", "game destroyer");
        gameFile("readme.txt", "game readme");
        gameFile("odf/other.odf", "game other");
        // Kept in two forms: the exact snapshot for the end of the round, and the folded view for
        // the steps between, when a replaced file's name may be in another letter case.
        const Snapshot before = snapshot(prefix.gameHost());
        const GameView untouched = viewOf(before);
        for (const ModSpec& m : overlappingMods()) {
            for (const auto& [rel, bytes] : m.files) {
                TempPrefix::writeFile(mod(m.name, rel), bytes);
            }
        }
        std::vector<std::string> remaining;
        for (const ModSpec& m : overlappingMods()) {
            const EngineReport r = engine().install(m.name, ModEngine::CountListed);
            // The streamed message is evaluated only when the assertion fails, so front() is not
            // called on an empty failure list.
            ASSERT_TRUE(r.ok()) << r.failures.front().text();
            remaining.push_back(m.name);
        }
        ASSERT_EQ(viewOf(snapshot(prefix.gameHost())), expected(untouched, remaining));
        // For an order starting B, C: without B, fdestroy.odf stays "C destroyer"; without C as
        // well, it must become "A destroyer", past the B that once lay between them.
        for (const std::string& name : order) {
            SCOPED_TRACE("uninstalled " + name);
            const EngineReport r = engine().uninstall(name, ModEngine::CountListed);
            ASSERT_TRUE(r.ok()) << r.failures.front().text();
            EXPECT_FALSE(fs::exists(mod(name, "Backup")));
            // Erasing keeps the others in install order, which the comparison with
            // installedNames() needs.
            std::erase(remaining, name);
            EXPECT_EQ(installedNames(), remaining);
            ASSERT_EQ(viewOf(snapshot(prefix.gameHost())), expected(untouched, remaining));
        }
        // Names in their stored letter case, bytes and modification times.
        EXPECT_EQ(snapshot(prefix.gameHost()), before);
    } while (std::next_permutation(order.begin(), order.end()));
}

// Removal deletes the mod folder after the same uninstall.
TEST_F(InstallOrderTest, RemovingALowerModKeepsTheFilesOfTheOneAbove) {
    gameFile("odf/shared.odf", "game");
    const Snapshot before = snapshot(prefix.gameHost());
    TempPrefix::writeFile(mod("A", "odf/shared.odf"), "A");
    TempPrefix::writeFile(mod("A", "odf/added.odf"), "A added");
    TempPrefix::writeFile(mod("B", "odf/shared.odf"), "B");
    TempPrefix::writeFile(mod("B", "odf/added.odf"), "B added");
    ASSERT_TRUE(engine().install("A", 2).ok());
    // B goes in over A, so what it finds in the game at both paths is A's bytes.
    ASSERT_TRUE(engine().install("B", 2).ok());
    const EngineReport r = engine().removeMod("A");
    ASSERT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_FALSE(fs::exists(mod("A")));
    EXPECT_EQ(TempPrefix::readFile(game("odf/shared.odf")), "B");
    EXPECT_EQ(TempPrefix::readFile(game("odf/added.odf")), "B added");
    // B holds what A held: the game's own file, and the added one as its own.
    EXPECT_EQ(TempPrefix::readFile(mod("B", "Backup/odf/shared.odf")), "game");
    EXPECT_FALSE(fs::exists(mod("B", "Backup/odf/added.odf")));
    // With A gone, B must put back "game" and delete added.odf, which the game did not have
    // before.
    ASSERT_TRUE(engine().uninstall("B", 2).ok());
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
}

TEST_F(InstallOrderTest, OrderComesFromTheRecordedNumbersThenTheBackupsTimes) {
    TempPrefix::writeFile(mod("X", "odf/x.odf"), "x");
    TempPrefix::writeFile(mod("Y", "odf/y.odf"), "y");
    TempPrefix::writeFile(mod("Z", "odf/z.odf"), "z");
    // Y goes in before X, so that sorting by name could not pass for install order. Y gets number
    // 1 and X number 2.
    ASSERT_TRUE(engine().install("Y", 1).ok());
    ASSERT_TRUE(engine().install("X", 1).ok());
    // Backups made before numbers were kept, the older one listed last.
    const auto now = fs::file_time_type::clock::now();
    const fs::path newer = TempPrefix::makeInstalledBackup(mod("Legacy1"));
    const fs::path older = TempPrefix::makeInstalledBackup(mod("Legacy2"));
    fs::last_write_time(newer, now - std::chrono::hours(1));
    fs::last_write_time(older, now - std::chrono::hours(2));
    // Not a number this program wrote: counts as none.
    const fs::path odd = TempPrefix::makeInstalledBackup(mod("Odd"));
    TempPrefix::writeFile(odd / ".pellor-order", "12x\n");
    // Set after the order file is written, since creating an entry in a folder changes that
    // folder's modification time.
    fs::last_write_time(odd, now - std::chrono::hours(3));
    // Backups without a usable number come first, oldest first (3, 2, then 1 hours old), followed
    // by the numbered ones in ascending order.
    EXPECT_EQ(installedNames(), (std::vector<std::string>{"Odd", "Legacy2", "Legacy1", "Y", "X"}));
    EXPECT_EQ(installed().back().order, 2u);

    // The next number follows the largest installed, also once a lower one is gone.
    ASSERT_TRUE(engine().uninstall("Y", 1).ok());
    ASSERT_TRUE(engine().install("Z", 1).ok());
    // X still holds 2, so Z gets 3; counting the numbered mods left would have given 2 again.
    EXPECT_EQ(TempPrefix::readFile(mod("Z", "Backup/.pellor-order")), "3\n");
    // Reinstalling over a kept Backup keeps its number.
    ASSERT_TRUE(engine().install("X", 1).ok());
    EXPECT_EQ(TempPrefix::readFile(mod("X", "Backup/.pellor-order")), "2\n");
}

TEST_F(InstallOrderTest, TouchedPathsAreTheSavedAndTheAddedFiles) {
    gameFile("odf/ships/FDestroy.odf", "game");
    TempPrefix::writeFile(mod("M", "odf/ships/fdestroy.odf"), "mod");
    TempPrefix::writeFile(mod("M", "odf/ships/new.odf"), "mod new");
    TempPrefix::writeFile(mod("M", "Readme.txt"), "mod readme");
    ASSERT_TRUE(engine().install("M", 3).ok());
    std::vector<std::string> paths = touchedPaths(service, TempPrefix::PellorDirectory, "M");
    // Sorted so that the test does not depend on the order of the result. In byte order the
    // capital R comes before the lowercase o.
    std::sort(paths.begin(), paths.end());
    // The replaced file is listed in the mod's spelling, fdestroy.odf, not the game's
    // FDestroy.odf.
    EXPECT_EQ(paths, (std::vector<std::string>{"Readme.txt", "odf\\ships\\fdestroy.odf",
                                               "odf\\ships\\new.odf"}));
}

// Backups made before numbers were kept keep their place after a hand-over
// changed one of them.
// A Backup without a number, or with one another Backup holds too, is placed
// by its folder's time: the hand-over must not move it.
TEST_F(InstallOrderTest, HandOverKeepsTheTimeOfABackupWithoutNumber) {
    for (const char* number : {"", "7\n"}) {
        SCOPED_TRACE(*number ? "one number in every Backup" : "no number");
        fs::remove_all(prefix.modsHost());
        fs::remove(prefix.modsHost().parent_path() / ".pellor-ledger");
        gameFile("odf/shared.odf", "game");
        TempPrefix::writeFile(mod("M", "odf/shared.odf"), "M");
        TempPrefix::writeFile(mod("M", "odf/m.odf"), "M added");
        TempPrefix::writeFile(mod("U", "odf/shared.odf"), "U");
        TempPrefix::writeFile(mod("U", "odf/m.odf"), "U over M's");
        TempPrefix::writeFile(mod("V", "odf/v.odf"), "V");
        for (const char* name : {"M", "U", "V"}) {
            ASSERT_TRUE(engine().install(name, 2).ok());
        }
        const auto now = fs::file_time_type::clock::now();
        std::chrono::hours age{3};
        for (const char* name : {"M", "U", "V"}) {
            fs::remove(mod(name, "Backup/.pellor-order"));
            if (*number) {
                TempPrefix::writeFile(mod(name, "Backup/.pellor-order"), number);
            }
            fs::last_write_time(mod(name, "Backup"), now - age--);
        }
        const auto upperTime = fs::last_write_time(mod("U", "Backup"));
        ASSERT_TRUE(engine().uninstall("M", 2).ok());
        EXPECT_EQ(fs::last_write_time(mod("U", "Backup")), upperTime);
        EXPECT_EQ(installedNames(), (std::vector<std::string>{"U", "V"}));
        EXPECT_EQ(TempPrefix::readFile(mod("U", "Backup/odf/shared.odf")), "game");
        for (const char* name : {"U", "V"}) {
            ASSERT_TRUE(engine().uninstall(name, 2).ok());
        }
        EXPECT_EQ(TempPrefix::readFile(game("odf/shared.odf")), "game");
        EXPECT_FALSE(fs::exists(game("odf/m.odf")));
    }
}

// A .pellor-order holding anything but a number this program could have
// written, or one beyond any real count of installs, counts as no number;
// the next number stays above every one in use and never wraps.
TEST_F(InstallOrderTest, AnOrderFileOutsideTheBoundCountsAsNone) {
    constexpr std::uint64_t Bound = 1'000'000'000'000'000;
    struct Case {
        std::string bytes;
        std::uint64_t counted; // 0: counts as none
        std::uint64_t next;
    };
    const std::vector<Case> cases = {
        {"18446744073709551615\n", 0, 4}, // the largest uint64
        {"18446744073709551616\n", 0, 4},
        {"1000000000000001\n", 0, 4},
        {"1000000000000000\n", Bound, Bound}, // at the bound: no larger number is left
        {"999999999999999\n", Bound - 1, Bound},
        {"+5\n", 0, 4},
        {"-5\n", 0, 4},
        {" 5\n", 0, 4},
        {"5 \n", 0, 4},
        {"5\r\n", 0, 4},
        {"5", 0, 4},
        {"0\n", 0, 4},
        {"", 0, 4},
        {"\n", 0, 4},
        {std::string(1 << 20, '7') + "\n", 0, 4},
        {"5\n", 5, 6},
    };
    const auto now = fs::file_time_type::clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 24));
        fs::remove_all(prefix.modsHost());
        TempPrefix::writeFile(TempPrefix::makeInstalledBackup(mod("Y")) / OrderFileName, "3\n");
        const fs::path odd = TempPrefix::makeInstalledBackup(mod("Odd"));
        TempPrefix::writeFile(odd / OrderFileName, c.bytes);
        fs::last_write_time(odd, now - std::chrono::hours(1));

        EXPECT_EQ(readOrder(odd).value_or(0), c.counted);
        const std::vector<InstalledMod> mods = installed();
        ASSERT_EQ(mods.size(), 2u);
        EXPECT_EQ(mods[c.counted == 0 ? 0 : 1].name, "Odd");
        EXPECT_EQ(mods[c.counted == 0 ? 0 : 1].order, c.counted);
        EXPECT_EQ(nextOrder(service, TempPrefix::PellorDirectory, TempPrefix::GameDirectory),
                  c.next);
    }

    // One number in two Backups (one copied from the other): neither counts,
    // they go by their times, and the next number is still above them.
    fs::remove_all(prefix.modsHost());
    TempPrefix::writeFile(TempPrefix::makeInstalledBackup(mod("Y")) / OrderFileName, "3\n");
    for (const char* name : {"Q", "P"}) {
        const fs::path backup = TempPrefix::makeInstalledBackup(mod(name));
        TempPrefix::writeFile(backup / OrderFileName, "7\n");
        fs::last_write_time(backup, now - std::chrono::hours(name[0] == 'P' ? 2 : 1));
    }
    EXPECT_EQ(installedNames(), (std::vector<std::string>{"P", "Q", "Y"}));
    EXPECT_EQ(installed()[1].order, 0u);
    EXPECT_EQ(nextOrder(service, TempPrefix::PellorDirectory, TempPrefix::GameDirectory), 8u);
}

// The largest uint64 in the first mod's Backup made the second install's
// number wrap to 0, below the first: in every uninstall order the game
// ended with the first mod's files instead of its own.
TEST_F(InstallOrderTest, InstallingOverAWrappedNumberStillGivesTheGameBack) {
    const std::vector<std::vector<std::string>> ways = {
        {"A", "B"}, {"B", "A"}, {} /* newest first, as uninstall --all */};
    for (const std::vector<std::string>& way : ways) {
        fs::remove_all(prefix.gameHost());
        fs::remove_all(prefix.modsHost());
        gameFile("odf/ships/fdestroy.odf", "game destroyer");
        gameFile("odf/other.odf", "game other");
        const Snapshot before = snapshot(prefix.gameHost());
        TempPrefix::writeFile(mod("A", "odf/ships/fdestroy.odf"), "A destroyer");
        TempPrefix::writeFile(mod("A", "odf/anew.odf"), "A new");
        TempPrefix::writeFile(mod("B", "odf/ships/fdestroy.odf"), "B destroyer");
        TempPrefix::writeFile(mod("B", "odf/anew.odf"), "B over A's new");
        TempPrefix::writeFile(mod("B", "odf/other.odf"), "B other");
        ASSERT_TRUE(engine().install("A", ModEngine::CountListed).ok());
        TempPrefix::writeFile(mod("A", "Backup/.pellor-order"), "18446744073709551615\n");
        ASSERT_TRUE(engine().install("B", ModEngine::CountListed).ok());
        EXPECT_EQ(installedNames(), (std::vector<std::string>{"A", "B"}));

        std::vector<std::string> order = way;
        if (order.empty()) {
            order = installedNames();
            std::reverse(order.begin(), order.end());
        }
        SCOPED_TRACE(order[0] + order[1]);
        for (const std::string& name : order) {
            const EngineReport r = engine().uninstall(name, ModEngine::CountListed);
            ASSERT_TRUE(r.ok()) << r.failures.front().text();
        }
        EXPECT_EQ(snapshot(prefix.gameHost()), before);
    }
}
