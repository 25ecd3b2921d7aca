// SPDX-License-Identifier: GPL-3.0-or-later
// Files other people wrote, as bad as they come: what the readers and the
// engine make of them (docs/robustness.md lists each case).
#include "core/FileSystemService.h"
#include "core/ModEngine.h"
#include "core/ModInfo.h"
#include "core/ModLibrary.h"
#include "core/OdfFields.h"
#include "platform/Utf8.h"
#include "support/EndlessFiles.h"
#include "support/TempPrefix.h"
#include "ui/text/ModInfoTexts.h"
#include "ui/text/OdfTexts.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <utility>

namespace fs = std::filesystem;
using pellor::test::Snapshot;
using pellor::test::snapshot;
using pellor::test::TempPrefix;

namespace pellor {
namespace {

bool validUtf8(const std::string& text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (decodeUtf8(text, pos, InvalidUtf8::Stop) == NotUtf8) {
            return false;
        }
    }
    return true;
}

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng() & 0xFF);
    }
    return bytes;
}

class BadInputTest : public ::testing::Test {
protected:
    BadInputTest() {
        prefix.setInstallPath(TempPrefix::GameDirectory);
        fs::create_directories(prefix.gameHost());
    }
    ModInfoTexts info(const std::string& mod) const {
        return modInfoTexts(readModInfo(service, TempPrefix::PellorDirectory, mod));
    }
    ModEngine engine() {
        return ModEngine(service, std::string(TempPrefix::GameDirectory),
                         std::string(TempPrefix::PellorDirectory));
    }
    // A game file with an old modification time, so that a copy that loses
    // it shows.
    void gameFile(const std::string& rel, const std::string& bytes) const {
        prefix.writeGameFile(rel, bytes);
    }

    TempPrefix prefix;
    FileSystemService service{PathMapper(prefix.path())};
};

// Random bytes (NULs, C1 controls, every byte value) read as cp1252 give
// well-formed UTF-8 texts; the field that is there is found after them.
TEST_F(BadInputTest, BinaryModInfoGivesTextsOfValidUtf8) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::string bytes =
            randomBytes(4096, seed) + "\r\nVersion: 1.0\r\n" + randomBytes(512, seed + 100);
        TempPrefix::writeFile(prefix.modsHost() / "Bin" / "ModInfo.txt", bytes);
        const ModInfoTexts t = info("Bin");
        SCOPED_TRACE(seed);
        for (const std::string* text :
             {&t.Author, &t.Description, &t.Version, &t.Other, &t.OtherHeading}) {
            EXPECT_TRUE(validUtf8(*text));
        }
    }
}

// 100 MB with the fields at the very end, behind lines of a million
// characters: read whole, the last field of each name wins.
TEST_F(BadInputTest, HundredMegabyteModInfoIsReadToItsEnd) {
    std::string bytes;
    bytes.reserve(101'000'000);
    const std::string line = "Description: " + std::string(1'000'000, 'd') + "\r\n";
    while (bytes.size() < 100'000'000) {
        bytes += line;
    }
    bytes += "Author: last\r\nOther: " + std::string(1'000'000, 'o');
    TempPrefix::writeFile(prefix.modsHost() / "Huge" / "ModInfo.txt", bytes);
    bytes.clear();
    bytes.shrink_to_fit();
    const ModInfoTexts t = info("Huge");
    EXPECT_EQ(t.Author, "last");
    EXPECT_EQ(t.Description, std::string(1'000'000, 'd'));
    EXPECT_EQ(t.Other, std::string(1'000'000, 'o'));
}

// A ModInfo.txt or unit file that never ends (a FIFO, a link to /dev/zero)
// or claims 1 TB reads at once as an unreadable file: the missing texts,
// the absent ODF texts.
TEST_F(BadInputTest, FilesThatNeverEndReadAsUnreadable) {
    const fs::path odf = prefix.gameHost() / "odf" / "endless.odf";
    for (const test::EndlessKind kind : test::endlessKinds()) {
        SCOPED_TRACE(test::endlessName(kind));
        test::makeEndless(prefix.modsHost() / "Endless" / "ModInfo.txt", kind);
        const ModInfoTexts t = info("Endless");
        EXPECT_EQ(t.Author, "(File does not contain author)");
        EXPECT_EQ(t.Description, "(File does not contain description)");
        test::makeEndless(odf, kind);
        EXPECT_EQ(odfFieldTexts(readOdfFields(service, odf.string()))[0],
                  "unitName = (File does not contain 'unitName')");
    }
}

// A NUL is a character like any other in an ODF line: it neither ends the
// line nor the file, and comes out as U+0000 in the label text.
TEST_F(BadInputTest, OdfWithNulBytesAndMillionCharacterLines) {
    using namespace std::string_literals;
    const std::string bytes = "\0\0\r\nunitName = \"Ak\0ira\"\r\n"s + std::string(1'000'000, '\0') +
                              "\r\nrace = " + std::string(1'000'000, 'b') + "\r\nbuildTime = 5\0"s;
    const fs::path file = TempPrefix::writeFile(prefix.gameHost() / "odf" / "nul.odf", bytes);
    const OdfFieldTexts t = odfFieldTexts(readOdfFields(service, file.string()));
    EXPECT_EQ(t[0], "unitName = \"Ak\0ira\""s);
    EXPECT_EQ(t[1], "race = " + std::string(1'000'000, 'b'));
    EXPECT_EQ(t[2], "buildTime = 5\0"s);
    for (const std::string& text : t) {
        EXPECT_TRUE(validUtf8(text));
    }
}

// Non-ASCII and spaces in the mod's name and in its file names, and a game
// file the mod names in other letter case: in and out again, the game is
// byte for byte and time for time what it was, and the game's spelling stays.
TEST_F(BadInputTest, NonAsciiSpacesAndLetterCaseRoundTrip) {
    const std::string mod = "Ünïcødé Mod – Ωmega 2";
    gameFile("odf/ships/Fed Défiant.odf", "game défiant");
    gameFile("odf/ships/ÄRGER.ODF", "game ärger");
    gameFile("sounds/Klingon Ψ.wav", "game ψ");
    const Snapshot before = snapshot(prefix.gameHost());
    const fs::path m = prefix.modsHost() / mod;
    TempPrefix::writeFile(m / "odf" / "ships" / "fed défiant.ODF", "mod défiant");
    TempPrefix::writeFile(m / "odf" / "ships" / "ärger.odf", "mod ärger"); // ä folds to Ä
    TempPrefix::writeFile(m / "sounds" / "Klingon Ψ.wav", "mod ψ");
    TempPrefix::writeFile(m / "sounds" / "Nëw  file (2).wav", "mod new");
    TempPrefix::writeFile(m / "ModInfo.txt", "Author: Zo\xEB\r\n"); // cp1252
    const Snapshot modBefore = snapshot(m);

    ASSERT_EQ(listMods(service, TempPrefix::PellorDirectory), std::vector<std::string>{mod});
    EXPECT_EQ(info(mod).Author, "Zoë");
    const EngineReport in = engine().install(mod, ModEngine::CountListed);
    EXPECT_TRUE(in.ok()) << in.failures.front().text();
    EXPECT_EQ(in.copied, 4u);
    EXPECT_EQ(TempPrefix::readFile(prefix.gameHost() / "odf/ships/Fed Défiant.odf"), "mod défiant");
    EXPECT_EQ(TempPrefix::readFile(prefix.gameHost() / "odf/ships/ÄRGER.ODF"), "mod ärger");
    EXPECT_FALSE(fs::exists(prefix.gameHost() / "odf/ships/ärger.odf"));
    EXPECT_EQ(TempPrefix::readFile(prefix.gameHost() / "sounds/Nëw  file (2).wav"), "mod new");

    const EngineReport out = engine().uninstall(mod, ModEngine::CountListed);
    EXPECT_TRUE(out.ok()) << out.failures.front().text();
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    EXPECT_EQ(snapshot(m), modBefore);
}

// Two files of one mod whose names differ only in letter case (a mod packed
// on Linux) replace the game's one file in turn; the uninstall gives back the
// game's own file. (A new file with such twins is added under both names:
// see docs/robustness.md.)
TEST_F(BadInputTest, ModFilesThatDifferOnlyInLetterCase) {
    gameFile("odf/twin.odf", "game twin");
    gameFile("odf/ships/ärger.odf", "game ärger"); // twins beyond ASCII fold alike
    const Snapshot before = snapshot(prefix.gameHost());
    TempPrefix::writeFile(prefix.modsHost() / "Twins" / "odf" / "ships" / "Ärger.odf", "upper");
    TempPrefix::writeFile(prefix.modsHost() / "Twins" / "odf" / "ships" / "ärger.odf", "lower");
    TempPrefix::writeFile(prefix.modsHost() / "Twins" / "odf" / "TWIN.odf", "upper");
    TempPrefix::writeFile(prefix.modsHost() / "Twins" / "odf" / "twin.ODF", "lower");
    TempPrefix::writeFile(prefix.modsHost() / "Twins" / "odf" / "NEW.odf", "new upper");
    TempPrefix::writeFile(prefix.modsHost() / "Twins" / "odf" / "new.odf", "new lower");

    const EngineReport in = engine().install("Twins", ModEngine::CountListed);
    EXPECT_TRUE(in.ok()) << in.failures.front().text();
    const std::string now = TempPrefix::readFile(prefix.gameHost() / "odf/twin.odf");
    EXPECT_TRUE(now == "upper" || now == "lower") << now;
    EXPECT_FALSE(fs::exists(prefix.gameHost() / "odf/TWIN.odf"));
    EXPECT_FALSE(fs::exists(prefix.gameHost() / "odf/ships/Ärger.odf"));

    const EngineReport out = engine().uninstall("Twins", ModEngine::CountListed);
    EXPECT_TRUE(out.ok()) << out.failures.front().text();
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    EXPECT_FALSE(
        isInstalled(service, TempPrefix::PellorDirectory, TempPrefix::GameDirectory, "Twins"));
}

// File names any Linux file system allows but Windows does not (line
// breaks, a carriage return, a backslash, a tab): each is a failed step that
// names it, and nothing of them reaches the game, so no uninstall can miss
// one. A record an earlier version wrote, one path a line, is still read.
TEST_F(BadInputTest, FileNamesWithLineBreaksGoInAndOut) {
    gameFile("odf/two", "game's own: the first line of a name");
    gameFile("odf/lines.odf", "game's own: the second line");
    const Snapshot before = snapshot(prefix.gameHost());
    const fs::path m = prefix.modsHost() / "Names";
    const char* names[] = {"two\nlines.odf", "ends in a break\n", "\ncarriage\r\n",
                           "back\\slash.odf", "tab\there.odf"};
    for (const char* name : names) {
        TempPrefix::writeFile(m / "odf" / name, "mod");
    }
    TempPrefix::writeFile(m / "odf" / "plain.odf", "mod");
    EngineReport r = engine().install("Names", ModEngine::CountListed);
    EXPECT_EQ(r.failures.size(), std::size(names));
    const std::vector<std::string> reasons = r.failureTexts();
    for (const char* name : names) {
        EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [&](const std::string& f) {
            return f.find(name) != std::string::npos;
        })) << name;
    }
    EXPECT_EQ(r.copied, 1u);
    r = engine().uninstall("Names", ModEngine::CountListed);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(r.deleted, 1u);
    EXPECT_EQ(snapshot(prefix.gameHost()), before);

    // An earlier version's record counts where the game holds what it says
    // was added, as the mod has it.
    gameFile("odf/ships/old.odf", "added by an earlier version");
    gameFile("Root.txt", "added by an earlier version");
    TempPrefix::writeFile(m / "odf" / "ships" / "old.odf", "added by an earlier version");
    TempPrefix::writeFile(m / "root.txt", "added by an earlier version");
    TempPrefix::writeFile(m / "Backup" / ".pellor-added",
                          "Pellor added files 1\nodf\\ships\\old.odf\nROOT.TXT\n");
    EXPECT_TRUE(engine().hasBackup("Names"));
    r = engine().uninstall("Names", ModEngine::CountListed);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(r.deleted, 2u);
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    EXPECT_FALSE(fs::exists(m / "Backup"));
}

// A name that ends in a dot or a blank is no Windows name: Win32 reads
// "fdestroy.odf." as "fdestroy.odf", so a copy beside the game's file could
// never be opened. Install makes each a failed step that names it and
// copies nothing for it. Uninstalling a mod without its Backup (an earlier
// version copied such names as they were) takes the file of that very name
// alone, never the one Windows reads for it, whatever that one holds.
TEST_F(BadInputTest, FileNamesEndingInADotOrBlankAreFailedSteps) {
    gameFile("odf/fdestroy.odf", "game's own");
    gameFile("odf/caf\u00E9.odf", "game's own caf\u00E9");
    const Snapshot before = snapshot(prefix.gameHost());
    const fs::path m = prefix.modsHost() / "Trailing";
    const std::string names[] = {"fdestroy.odf.", "fdestroy.odf ", "new.odf..", "new.odf . ",
                                 "caf\u00E9.odf."};
    for (const std::string& name : names) {
        TempPrefix::writeFile(m / "odf" / name, "mod");
    }
    // Names Windows keeps for its devices, with an extension too.
    const std::string devices[] = {"CON.odf", "aux.odf", "Lpt1.odf", "nul"};
    for (const std::string& name : devices) {
        TempPrefix::writeFile(m / "odf" / name, "mod");
    }
    TempPrefix::writeFile(m / "odf" / "plain.odf", "mod");

    EngineReport r = engine().install("Trailing", ModEngine::CountListed);
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        expected.push_back("Cannot copy odf\\" + name +
                           ": Windows does not allow a name that ends in \".\" or \" \"");
    }
    for (const std::string& name : devices) {
        expected.push_back("Cannot copy odf\\" + name + ": Windows keeps that name for a device");
    }
    std::vector<std::string> reasons = r.failureTexts();
    std::sort(expected.begin(), expected.end());
    std::sort(reasons.begin(), reasons.end());
    EXPECT_EQ(reasons, expected);
    EXPECT_EQ(r.copied, 1u);
    Snapshot installed = snapshot(prefix.gameHost());
    EXPECT_EQ(installed.erase("odf/plain.odf"), 1u);
    EXPECT_EQ(installed, before);
    r = engine().uninstall("Trailing", ModEngine::CountListed);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(snapshot(prefix.gameHost()), before);

    gameFile("odf/fdestroy.odf.", "mod");
    TempPrefix::writeFile(m / "odf" / "caf\u00E9.odf.", "game's own caf\u00E9");
    EXPECT_EQ(engine().countForcedDeletions("Trailing"), 1u);
    r = engine().uninstall("Trailing", ModEngine::CountListed);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    EXPECT_EQ(r.deleted, 1u);
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
}

// A mod packed on Linux may hold one known folder in several spellings
// ("odf", "Odf", "ODF\Ships"), which under Wine are one folder: the files of
// all of them are counted and installed into the game's one folder, a name
// found in two of them is one game file, and uninstall gives the game back.
TEST_F(BadInputTest, KnownFolderInSeveralSpellings) {
    gameFile("odf/ships/b.odf", "game b");
    gameFile("odf/ships/shared.odf", "game shared");
    const Snapshot before = snapshot(prefix.gameHost());
    const fs::path m = prefix.modsHost() / "Spellings";
    TempPrefix::writeFile(m / "odf" / "ships" / "a.odf", "mod a");
    TempPrefix::writeFile(m / "Odf" / "ships" / "b.odf", "mod b");
    TempPrefix::writeFile(m / "ODF" / "Ships" / "c.odf", "mod c");
    TempPrefix::writeFile(m / "odf" / "ships" / "shared.odf", "odf shared");
    TempPrefix::writeFile(m / "Odf" / "ships" / "shared.odf", "Odf shared");
    TempPrefix::writeFile(m / "odf" / "ships" / "new.odf", "odf new");
    TempPrefix::writeFile(m / "Odf" / "ships" / "new.odf", "Odf new");
    const Snapshot modBefore = snapshot(m);

    EXPECT_EQ(engine().countFiles("Spellings"), 7u);
    const EngineReport in = engine().install("Spellings", ModEngine::CountListed);
    EXPECT_TRUE(in.ok()) << in.failures.front().text();
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(
            TempPrefix::readFile(prefix.gameHost() / "odf/ships" / (name + std::string(".odf"))),
            "mod " + std::string(name));
    }
    EXPECT_TRUE(fs::exists(prefix.gameHost() / "odf/ships/new.odf"));
    EXPECT_FALSE(fs::exists(prefix.gameHost() / "Odf"));
    EXPECT_NE(TempPrefix::readFile(prefix.gameHost() / "odf/ships/shared.odf"), "game shared");

    const EngineReport out = engine().uninstall("Spellings", ModEngine::CountListed);
    EXPECT_TRUE(out.ok()) << out.failures.front().text();
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    EXPECT_EQ(snapshot(m), modBefore);
    EXPECT_FALSE(
        isInstalled(service, TempPrefix::PellorDirectory, TempPrefix::GameDirectory, "Spellings"));
}

// The library was listed, then the folder went (deleted in a file manager
// while Pellor looked at it): every reader gives its empty result and the
// engine refuses without touching the game.
TEST_F(BadInputTest, ModFolderThatVanishesAfterTheListing) {
    gameFile("odf/keep.odf", "game");
    TempPrefix::writeFile(prefix.modsHost() / "Gone" / "odf" / "keep.odf", "mod");
    TempPrefix::writeFile(prefix.modsHost() / "Gone" / "ModInfo.txt", "Author: a\r\n");
    ASSERT_EQ(listMods(service, TempPrefix::PellorDirectory), std::vector<std::string>{"Gone"});
    const Snapshot before = snapshot(prefix.gameHost());
    fs::remove_all(prefix.modsHost() / "Gone");

    EXPECT_EQ(info("Gone"), modInfoNotPresent());
    EXPECT_FALSE(
        isInstalled(service, TempPrefix::PellorDirectory, TempPrefix::GameDirectory, "Gone"));
    EXPECT_EQ(engine().countFiles("Gone"), 0u);
    EXPECT_FALSE(service.folderSize(modFolder(TempPrefix::PellorDirectory, "Gone")).has_value() &&
                 *service.folderSize(modFolder(TempPrefix::PellorDirectory, "Gone")) != 0);
    const EngineReport in = engine().install("Gone", ModEngine::CountListed);
    EXPECT_EQ(in.copied, 0u);
    EXPECT_EQ(snapshot(prefix.gameHost()), before);
    EXPECT_TRUE(listMods(service, TempPrefix::PellorDirectory).empty());
}

} // namespace
} // namespace pellor
