// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Overlaps.h"

#include "core/FileSystemService.h"
#include "core/ModEngine.h"
#include "support/TempPrefix.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using pellor::test::TempPrefix;

namespace pellor {
namespace {

// Three mods over one game: Alpha replaces a game file and adds one; Beta
// replaces both (one spelled in capitals, one with Alpha's own bytes) and
// adds one; Gamma touches nothing of theirs.
class OverlapsTest : public ::testing::Test {
protected:
    OverlapsTest() {
        TempPrefix::writeFile(prefix.gameHost() / "odf" / "a.odf", "game a");
        TempPrefix::writeFile(mod("Alpha") / "odf" / "a.odf", "alpha a");
        TempPrefix::writeFile(mod("Alpha") / "odf" / "new.odf", "alpha new");
        TempPrefix::writeFile(mod("Beta") / "odf" / "A.ODF", "beta a");
        TempPrefix::writeFile(mod("Beta") / "odf" / "new.odf", "alpha new");
        TempPrefix::writeFile(mod("Beta") / "odf" / "beta.odf", "beta only");
        TempPrefix::writeFile(mod("Beta") / "ModInfo.txt", "never reaches the game");
        TempPrefix::writeFile(mod("Gamma") / "odf" / "g.odf", "gamma g");
    }
    fs::path mod(const std::string& name) const { return prefix.modsHost() / name; }
    void install(const char* name) {
        ModEngine engine(files, std::string(TempPrefix::GameDirectory), pellorDir);
        ASSERT_TRUE(engine.install(name, 0).ok()) << name;
    }
    Overlap replaced(const char* name) const {
        return replacedByInstall(files, pellorDir, TempPrefix::GameDirectory, name);
    }
    Overlap covered(const char* name) const {
        return coveredByLater(files, pellorDir, TempPrefix::GameDirectory, name);
    }

    TempPrefix prefix;
    FileSystemService files{PathMapper(prefix.path())};
    std::string pellorDir{TempPrefix::PellorDirectory};
};

TEST_F(OverlapsTest, InstallCountsOnlyFilesOfInstalledModsWithOtherBytes) {
    EXPECT_EQ(replaced("Beta").files, 0u); // the game's own files do not count
    install("Alpha");
    // A.ODF over Alpha's a.odf counts; new.odf holds Alpha's very bytes.
    Overlap o = replaced("Beta");
    EXPECT_EQ(o.files, 1u);
    EXPECT_EQ(o.mods, std::vector<std::string>{"Alpha"});
    EXPECT_EQ(replaced("Gamma").files, 0u);
    // A mod installed afresh does not replace its own files.
    EXPECT_EQ(replaced("Alpha").files, 0u);
    // A game file that is a pipe is not waited on: it counts as different.
    const fs::path game = prefix.gameHost() / "odf" / "new.odf";
    fs::rename(game, prefix.gameHost() / "new.odf.away");
    ASSERT_EQ(mkfifo(game.c_str(), 0644), 0);
    EXPECT_EQ(replaced("Beta").files, 2u);
    fs::remove(game);
    fs::rename(prefix.gameHost() / "new.odf.away", game);

    install("Gamma");
    TempPrefix::writeFile(mod("Beta") / "odf" / "g.odf", "beta g");
    o = replaced("Beta");
    EXPECT_EQ(o.files, 2u);
    EXPECT_EQ(o.mods, (std::vector<std::string>{"Alpha", "Gamma"}));
}

TEST_F(OverlapsTest, UninstallCountsThePathsLaterModsTouched) {
    install("Alpha");
    install("Gamma");
    EXPECT_EQ(covered("Alpha").files, 0u);
    install("Beta");
    // Beta touched both of Alpha's paths, the equal bytes too.
    Overlap o = covered("Alpha");
    EXPECT_EQ(o.files, 2u);
    EXPECT_EQ(o.mods, std::vector<std::string>{"Beta"});
    EXPECT_EQ(covered("Gamma").files, 0u);
    EXPECT_EQ(covered("Beta").files, 0u);
    EXPECT_EQ(covered("Nobody").files, 0u);

    const std::vector<ModStanding> standing =
        installedStanding(files, pellorDir, TempPrefix::GameDirectory);
    ASSERT_EQ(standing.size(), 3u);
    const std::pair<std::string, std::pair<std::size_t, std::size_t>> expected[] = {
        {"Alpha", {0, 2}}, {"Gamma", {1, 0}}, {"Beta", {3, 0}}};
    for (std::size_t i = 0; i < standing.size(); ++i) {
        EXPECT_EQ(standing[i].name, expected[i].first);
        EXPECT_EQ(standing[i].onTop, expected[i].second.first) << standing[i].name;
        EXPECT_EQ(standing[i].covered, expected[i].second.second) << standing[i].name;
    }
    EXPECT_EQ(installedAmong(files, pellorDir, TempPrefix::GameDirectory, {"Beta", "Alpha"}),
              (std::vector<std::string>{"Alpha", "Beta"}));
}

} // namespace
} // namespace pellor
