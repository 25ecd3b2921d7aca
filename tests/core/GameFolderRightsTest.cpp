// SPDX-License-Identifier: GPL-3.0-or-later
// A game folder the process may not write into: the engine says so once and
// changes nothing, neither the game nor the mod folder (no Backup, no
// record). Root writes whatever the permission bits say, so as root the
// refusal comes from acting as the unprivileged user "nobody"; otherwise
// from taking the write permission off the game folder.
#include "core/FileSystemService.h"
#include "core/ModEngine.h"
#include "core/ModLibrary.h"
#include "support/NobodyAccess.h"
#include "support/TempPrefix.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace pellor::test {
namespace {

const std::string Refusal =
    "Pellor may not write into the game's folder " + std::string(TempPrefix::GameDirectory) +
    ". The folder's permissions refuse it to this user: give it write permission, or run "
    "Pellor as a user who has it.";

// The game folder without the right to write into it, while the object lives.
class NoWriteRights {
public:
    explicit NoWriteRights(const TempPrefix& prefix) : m_game(prefix.gameHost()) {
        if (NobodyAccess::available()) {
            NobodyAccess::openToOthers(prefix.path());
            m_nobody = std::make_unique<NobodyAccess>();
        } else {
            fs::permissions(
                m_game, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
        }
    }
    ~NoWriteRights() {
        if (!m_nobody) {
            fs::permissions(m_game, fs::perms::owner_write, fs::perm_options::add);
        }
    }
    NoWriteRights(const NoWriteRights&) = delete;
    NoWriteRights& operator=(const NoWriteRights&) = delete;

private:
    fs::path m_game;
    std::unique_ptr<NobodyAccess> m_nobody;
};

class GameFolderRightsTest : public ::testing::Test {
protected:
    GameFolderRightsTest() {
        prefix.writeGameFile("odf/ships/fdestroy.odf", "game's destroyer");
        prefix.writeGameFile("readme.txt", "game's readme");
        TempPrefix::writeFile(prefix.modsHost() / "Refit" / "odf" / "ships" / "fdestroy.odf",
                              "mod's destroyer");
        TempPrefix::writeFile(prefix.modsHost() / "Refit" / "odf" / "ships" / "newship.odf",
                              "mod's new ship");
    }
    ModEngine engine() {
        return ModEngine(service, std::string(TempPrefix::GameDirectory),
                         std::string(TempPrefix::PellorDirectory));
    }
    bool installed() const {
        return isInstalled(service, TempPrefix::PellorDirectory, TempPrefix::GameDirectory,
                           "Refit");
    }

    TempPrefix prefix;
    FileSystemService service{PathMapper(prefix.path())};
};

TEST_F(GameFolderRightsTest, InstallIsRefusedBeforeItChangesAnything) {
    const Snapshot game = snapshot(prefix.gameHost());
    const Snapshot mod = snapshot(prefix.modsHost());
    EngineReport report;
    {
        const NoWriteRights refused(prefix);
        report = engine().install("Refit", ModEngine::CountListed, nullptr);
    }
    ASSERT_EQ(report.failureTexts(), std::vector<std::string>{Refusal});
    EXPECT_EQ(report.copied + report.saved, 0u);
    EXPECT_EQ(snapshot(prefix.gameHost()), game);
    EXPECT_EQ(snapshot(prefix.modsHost()), mod);
    EXPECT_FALSE(fs::exists(prefix.modsHost() / "Refit" / "Backup"));
    EXPECT_FALSE(installed());
}

TEST_F(GameFolderRightsTest, UninstallIsRefusedWithTheModStillInstalled) {
    ASSERT_TRUE(engine().install("Refit", ModEngine::CountListed, nullptr).ok());
    const Snapshot game = snapshot(prefix.gameHost());
    const Snapshot mod = snapshot(prefix.modsHost());
    EngineReport report;
    {
        const NoWriteRights refused(prefix);
        report = engine().uninstall("Refit", ModEngine::CountListed, nullptr);
    }
    ASSERT_EQ(report.failureTexts(), std::vector<std::string>{Refusal});
    EXPECT_EQ(report.restored + report.deleted, 0u);
    EXPECT_EQ(snapshot(prefix.gameHost()), game);
    EXPECT_EQ(snapshot(prefix.modsHost()), mod);
    EXPECT_TRUE(installed());
    // With the rights back the same uninstall gives the game its own files.
    ASSERT_TRUE(engine().uninstall("Refit", ModEngine::CountListed, nullptr).ok());
    EXPECT_EQ(TempPrefix::readFile(prefix.gameHost() / "odf" / "ships" / "fdestroy.odf"),
              "game's destroyer");
    EXPECT_FALSE(fs::exists(prefix.gameHost() / "odf" / "ships" / "newship.odf"));
}

} // namespace
} // namespace pellor::test
