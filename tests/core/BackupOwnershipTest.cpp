// SPDX-License-Identifier: GPL-3.0-or-later
// Which Backups are Pellor's, and which game each belongs to: only a Backup
// whose install the ledger holds is ever put into a game, and only into the
// game it came from.
#include "core/FileSystemService.h"
#include "core/InstallOrder.h"
#include "core/InstallRecord.h"
#include "core/Ledger.h"
#include "core/ModEngine.h"
#include "support/TempPrefix.h"
#include "ui/text/EngineTexts.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using pellor::test::Snapshot;
using pellor::test::snapshot;
using pellor::test::TempPrefix;

namespace pellor {
namespace {

constexpr std::string_view SecondGame = "C:\\Games\\Armada II copy";

class BackupOwnershipTest : public ::testing::Test {
protected:
    BackupOwnershipTest() {
        prefix.writeGameFile("Armada2.exe", "the game");
        prefix.writeGameFile("odf/a.odf", "game a");
        TempPrefix::writeFile(secondGame() / "Armada2.exe", "the game");
        TempPrefix::writeFile(secondGame() / "odf" / "a.odf", "copy's a");
        modFile("M", "odf/a.odf", "mod a");
        modFile("M", "odf/new.odf", "mod new");
    }
    fs::path secondGame() const { return prefix.host(SecondGame); }
    fs::path mod(const std::string& name, const std::string& rel = "") const {
        return rel.empty() ? prefix.modsHost() / name : prefix.modsHost() / name / rel;
    }
    fs::path ledger() const { return prefix.modsHost().parent_path() / ".pellor-ledger"; }
    void modFile(const std::string& name, const std::string& rel, const std::string& bytes) const {
        TempPrefix::writeFile(mod(name, rel), bytes);
    }
    ModEngine engine(std::string_view game = TempPrefix::GameDirectory) {
        return ModEngine(service, std::string(game), std::string(TempPrefix::PellorDirectory));
    }
    std::string failures(const EngineReport& r) const {
        std::string all;
        for (const std::string& f : r.failureTexts()) {
            all += f + "\n";
        }
        return all;
    }

    TempPrefix prefix;
    FileSystemService service{PathMapper(prefix.path())};
};

// A mod installed into one copy of the game is undone only there: from the
// other it is shown as installed into the first, and every command that
// would change it refuses, changing nothing in either game.
TEST_F(BackupOwnershipTest, AModIsUndoneOnlyInTheGameItWentInto) {
    const Snapshot first = snapshot(prefix.gameHost());
    ASSERT_TRUE(engine(SecondGame).install("M", ModEngine::CountListed).ok());
    const Snapshot second = snapshot(secondGame());
    const Snapshot modBefore = snapshot(mod("M"));

    ModEngine other = engine();
    EXPECT_EQ(other.backupKind("M"), BackupKind::OtherGame);
    EXPECT_FALSE(other.hasBackup("M"));
    EXPECT_EQ(other.installedElsewhere("M"), std::string(SecondGame));
    EXPECT_FALSE(isInstalled(service, TempPrefix::PellorDirectory, TempPrefix::GameDirectory, "M"));
    EXPECT_TRUE(
        installedInOrder(service, TempPrefix::PellorDirectory, TempPrefix::GameDirectory).empty());
    const std::function<EngineReport()> commands[] = {
        [&] { return other.uninstall("M", ModEngine::CountListed); },
        [&] { return other.install("M", ModEngine::CountListed); },
        [&] { return other.removeMod("M"); },
    };
    for (const auto& command : commands) {
        const EngineReport r = command();
        ASSERT_EQ(r.failures.size(), 1u);
        EXPECT_EQ(r.failures.front().text().rfind(otherGameRefusal("M", SecondGame), 0), 0u)
            << r.failures.front().text();
        EXPECT_EQ(snapshot(prefix.gameHost()), first);
        EXPECT_EQ(snapshot(secondGame()), second);
        EXPECT_EQ(snapshot(mod("M")), modBefore);
    }

    // The same folder under another spelling of its path is the same game.
    ModEngine same = engine("c:\\GAMES\\armada ii copy.");
    EXPECT_EQ(same.backupKind("M"), BackupKind::Pellor);
    const EngineReport r = same.uninstall("M", ModEngine::CountListed);
    EXPECT_TRUE(r.ok()) << failures(r);
    EXPECT_EQ(TempPrefix::readFile(secondGame() / "odf" / "a.odf"), "copy's a");
    EXPECT_FALSE(fs::exists(secondGame() / "odf" / "new.odf"));
    EXPECT_EQ(snapshot(prefix.gameHost()), first);
    EXPECT_EQ(Ledger::read(service.mapper(), TempPrefix::PellorDirectory).entries().size(), 0u);
}

// A Backup that Pellor's ledger does not hold for that mod folder came from
// elsewhere (a friend's library, a copy, a download unpacked by hand): none
// of its saved copies ever goes into the game.
TEST_F(BackupOwnershipTest, ABackupTheLedgerDoesNotHoldIsNeverUsed) {
    // A friend's install of the same mod: the record is as real as ours.
    ASSERT_TRUE(engine().install("M", ModEngine::CountListed).ok());
    fs::copy(mod("M"), prefix.path() / "friend", fs::copy_options::recursive);
    TempPrefix::writeFile(prefix.path() / "friend" / "Backup" / "odf" / "a.odf", "friend's a");
    ASSERT_TRUE(engine().uninstall("M", ModEngine::CountListed).ok());
    const struct {
        const char* what;
        std::function<void()> make;
        const char* asideA; // its saved copy of odf\a.odf, kept aside
    } cases[] = {
        {"a friend's installed mod folder",
         [&] {
             fs::remove_all(mod("M"));
             fs::copy(prefix.path() / "friend", mod("M"), fs::copy_options::recursive);
         },
         "friend's a"},
        {"our own install's folder, copied under another name",
         [&] {
             ASSERT_TRUE(engine().install("Original", ModEngine::CountListed).ok());
             fs::remove_all(mod("M"));
             fs::copy(mod("Original"), mod("M"), fs::copy_options::recursive);
         },
         "game a"},
        {"a record naming no install beside saved copies",
         [&] {
             TempPrefix::writeFile(mod("M", "Backup/.pellor-added"), "Pellor added files 2\n");
             TempPrefix::writeFile(mod("M", "Backup/odf/a.odf"), "friend's a");
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(prefix.modsHost());
        fs::remove(ledger());
        modFile("M", "odf/a.odf", "mod a");
        modFile("M", "odf/new.odf", "mod new");
        modFile("Original", "odf/a.odf", "mod a");
        c.make();
        const Snapshot gameBefore = snapshot(prefix.gameHost());
        ModEngine e = engine();
        EXPECT_FALSE(e.hasBackup("M"));
        EXPECT_FALSE(
            isInstalled(service, TempPrefix::PellorDirectory, TempPrefix::GameDirectory, "M"));
        if (e.backupKind("M") == BackupKind::OtherGame) {
            // An earlier version's record that the game does not bear out.
            EXPECT_FALSE(e.uninstall("M", ModEngine::CountListed).ok());
            EXPECT_EQ(snapshot(prefix.gameHost()), gameBefore);
            continue;
        }
        EXPECT_EQ(e.backupKind("M"), BackupKind::Foreign);
        EngineReport r = e.install("M", ModEngine::CountListed);
        EXPECT_TRUE(r.ok()) << failures(r);
        EXPECT_EQ(r.setAside, "Backup (not made by Pellor)");
        r = e.uninstall("M", ModEngine::CountListed);
        EXPECT_TRUE(r.ok()) << failures(r);
        EXPECT_EQ(snapshot(prefix.gameHost()), gameBefore);
        EXPECT_EQ(TempPrefix::readFile(mod("M", "Backup (not made by Pellor)/odf/a.odf")),
                  c.asideA);
    }
}

// A Backup of an earlier version (a record without an id) is adopted once
// where the game holds what it says was added, as the mod has it: the
// ledger gets its entry, the record its id and game.
TEST_F(BackupOwnershipTest, AnEarlierVersionsBackupIsAdoptedWhereTheGameBearsItOut) {
    prefix.writeGameFile("odf/a.odf", "mod a");
    prefix.writeGameFile("odf/new.odf", "mod new");
    TempPrefix::writeFile(mod("M", "Backup/odf/a.odf"), "game a");
    TempPrefix::writeFile(mod("M", "Backup/.pellor-added"),
                          std::string("Pellor added files 2\nodf\\\0new.odf\0", 34));
    EXPECT_EQ(engine().backupKind("M"), BackupKind::Earlier);
    EXPECT_EQ(engine(SecondGame).installedElsewhere("M"), std::string());
    // The engine and the front ends word the refusal of a game no record names alike.
    const std::string unnamed = "M is installed into another game directory (by an earlier "
                                "version of Pellor), not into the game directory in use";
    EXPECT_EQ(otherGameRefusal("M", {}), unnamed);
    const EngineReport refused = engine(SecondGame).uninstall("M", ModEngine::CountListed);
    ASSERT_EQ(refused.failures.size(), 1u);
    EXPECT_EQ(refused.failures.front().text(), unnamed + "; nothing uninstalled");

    // Only what the game bears out: the added file changed since.
    prefix.writeGameFile("odf/new.odf", "edited");
    EXPECT_EQ(engine().backupKind("M"), BackupKind::OtherGame);
    EXPECT_FALSE(engine().uninstall("M", ModEngine::CountListed).ok());
    EXPECT_EQ(TempPrefix::readFile(prefix.gameHost() / "odf" / "new.odf"), "edited");
    EXPECT_EQ(TempPrefix::readFile(prefix.gameHost() / "odf" / "a.odf"), "mod a");

    prefix.writeGameFile("odf/new.odf", "mod new");
    const EngineReport r = engine().uninstall("M", ModEngine::CountListed);
    EXPECT_TRUE(r.ok()) << failures(r);
    EXPECT_EQ(TempPrefix::readFile(prefix.gameHost() / "odf" / "a.odf"), "game a");
    EXPECT_FALSE(fs::exists(prefix.gameHost() / "odf" / "new.odf"));
    EXPECT_FALSE(fs::exists(mod("M", "Backup")));
}

// A ledger that cannot be read stops every command that writes, with its
// reason: without it no Backup can be told for Pellor's.
TEST_F(BackupOwnershipTest, AnUnreadableLedgerStopsEveryCommand) {
    ASSERT_TRUE(engine().install("M", ModEngine::CountListed).ok());
    const Snapshot game = snapshot(prefix.gameHost());
    const Snapshot modBefore = snapshot(mod("M"));
    const std::string kept = TempPrefix::readFile(ledger());
    const struct {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(ledger().c_str(), 0600), 0); }, "Not a regular file"},
        {"not a ledger", [&] { TempPrefix::writeFile(ledger(), "Pellor ledger 1\nnonsense\n"); },
         "Not Pellor's ledger of its installs"},
        {"a link", [&] { fs::create_symlink(prefix.gameHost() / "Armada2.exe", ledger()); },
         "Not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(ledger());
        c.make();
        for (const EngineReport& r :
             {engine().uninstall("M", ModEngine::CountListed),
              engine().install("M", ModEngine::CountListed), engine().removeMod("M")}) {
            ASSERT_EQ(r.failures.size(), 1u);
            EXPECT_NE(r.failures.front().text().find(c.reason), std::string::npos)
                << r.failures.front().text();
            EXPECT_EQ(snapshot(prefix.gameHost()), game);
            EXPECT_EQ(snapshot(mod("M")), modBefore);
        }
    }
    fs::remove(ledger());
    TempPrefix::writeFile(ledger(), kept);
    EXPECT_TRUE(engine().uninstall("M", ModEngine::CountListed).ok());
}

TEST(LedgerTest, ReadsOnlyWhatItWrites) {
    const std::vector<Ledger::Entry> entries{{std::string(32, 'a'), "Mod\nwith a break"},
                                             {newInstallId(), "D\xc3\xa9"
                                                              "fiant"}};
    const auto back = Ledger::parse(Ledger::format(entries));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].mod, entries[0].mod);
    EXPECT_EQ((*back)[1].id, entries[1].id);
    EXPECT_NE(newInstallId(), newInstallId());
    for (const std::string& bad :
         {std::string(), std::string("Pellor ledger 2\n"),
          std::string("Pellor ledger 1\n") + std::string(31, 'a') + '\0' + "M" + '\0',
          std::string("Pellor ledger 1\n") + std::string(32, 'A') + '\0' + "M" + '\0',
          std::string("Pellor ledger 1\n") + std::string(32, 'a') + '\0' + '\0',
          std::string("Pellor ledger 1\n") + std::string(32, 'a') + '\0' + "M"}) {
        EXPECT_FALSE(Ledger::parse(bad)) << bad;
    }
}

} // namespace
} // namespace pellor
