// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PathMapper.h"

#include "platform/HostNames.h"
#include "support/TempPrefix.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace pellor {
namespace {

using test::TempPrefix;

class PathMapperTest : public ::testing::Test {
protected:
    TempPrefix prefix;

    fs::path makeFolder(const fs::path& p) {
        fs::create_directories(p);
        return p;
    }
};

TEST_F(PathMapperTest, DrivesComeFromDosdevicesLinks) {
    const PathMapper mapper(prefix.path());
    ASSERT_EQ(mapper.drives().size(), 2u);
    EXPECT_EQ(mapper.drives().at('C'), prefix.driveC());
    EXPECT_EQ(mapper.drives().at('Z'), fs::path("/"));
}

TEST_F(PathMapperTest, WithoutDosdevicesDriveCIsDriveC) {
    fs::remove_all(prefix.path() / "dosdevices");
    const PathMapper mapper(prefix.path());
    EXPECT_EQ(mapper.toHost("C:\\windows"), prefix.driveC() / "windows");
    EXPECT_FALSE(mapper.toHost("Z:\\usr"));
}

TEST_F(PathMapperTest, MapsTextsOntoStoredNames) {
    const fs::path game = makeFolder(prefix.gameHost() / "odf" / "ships");
    TempPrefix::writeFile(game / "FDestroy.odf", "x");
    const PathMapper mapper(prefix.path());
    struct Case {
        const char* text;
        fs::path host;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Activision\\Star Trek Armada II\\odf\\ships", game},
        {"c:\\PROGRAM FILES\\activision\\STAR TREK armada ii\\ODF\\Ships\\fdestroy.ODF",
         game / "FDestroy.odf"},
        {"C:/Program Files/Activision\\Star Trek Armada II/odf/ships/", game},
        // A missing component keeps its spelling, and so does all below it.
        {"C:\\Program Files\\ACTIVISION\\New Mod\\Odf",
         prefix.driveC() / "Program Files" / "Activision" / "New Mod" / "Odf"},
        {"C:\\Program Files\\.\\Activision\\..\\Activision",
         prefix.driveC() / "Program Files" / "Activision"},
        {"C:", prefix.driveC()},
        {"Z:\\", fs::path("/")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapper.toHost(c.text), c.host) << c.text;
    }
    EXPECT_FALSE(mapper.toHost("Q:\\nothing"));
    EXPECT_FALSE(mapper.toHost("relative\\path"));
}

TEST_F(PathMapperTest, HostPathsAreTakenAsTheyAre) {
    const fs::path folder = makeFolder(prefix.path() / "Elsewhere");
    const PathMapper mapper(prefix.path());
    EXPECT_EQ(mapper.toHost(folder.string()), folder);
    EXPECT_EQ(mapper.toHost(folder.string() + "\\new.txt"), folder / "new.txt");
    EXPECT_EQ(mapper.toHost((prefix.path() / "ELSEWHERE").string()), folder);
}

TEST_F(PathMapperTest, NamesDifferingInCaseAloneMatchExactlyFirstThenInDirectoryOrder) {
    const fs::path dir = makeFolder(prefix.driveC() / "dir");
    TempPrefix::writeFile(dir / "Readme.txt", "1");
    TempPrefix::writeFile(dir / "README.TXT", "2");
    const PathMapper mapper(prefix.path());
    EXPECT_EQ(mapper.toHost("C:\\dir\\Readme.txt"), dir / "Readme.txt");
    EXPECT_EQ(mapper.toHost("C:\\dir\\README.TXT"), dir / "README.TXT");
    fs::path first;
    for (const auto& entry : fs::directory_iterator(dir)) {
        first = entry.path();
        break;
    }
    EXPECT_EQ(mapper.toHost("C:\\dir\\readme.txt"), first);
}

TEST_F(PathMapperTest, LetterCaseIsUnicodeAware) {
    const fs::path dir = makeFolder(prefix.driveC() / "Ärger" / "Моды" / "Οδυσσεύς");
    const PathMapper mapper(prefix.path());
    // The tests run in the "C" locale: folding must not depend on it.
    EXPECT_EQ(mapper.toHost("C:\\äRGER\\МОДЫ\\ΟΔΥΣΣΕΎς"), dir);
    EXPECT_EQ(mapper.toHost("C:\\ärger\\моды\\οδυσσεύς"), dir);
    // Wine's tables give the final sigma no other case: "Σ" and "σ" are
    // other letters to it.
    for (const char* other : {"ΟΔΥΣΣΕΎΣ", "οδυσσεύσ"}) {
        EXPECT_EQ(mapper.toHost(std::string("C:\\ärger\\моды\\") + other),
                  dir.parent_path() / other);
    }
}

// A walk over the known folders maps each from its parent's host path: the
// result must be the whole text's, whatever the names below are.
TEST_F(PathMapperTest, BelowAFolderMapsAsTheWholeTextDoes) {
    const fs::path mod = makeFolder(prefix.driveC() / "Mods" / "Fleet");
    makeFolder(mod / "Odf" / "Ships");
    makeFolder(mod / "odf");
    makeFolder(mod / "BITMAPS" / "Admiral\u00C9" / "Buttons");
    makeFolder(mod / "D\351fiant");
    TempPrefix::writeFile(mod / "Odf" / "Ships" / "FDestroy.odf", "x");
    const PathMapper mapper(prefix.path());
    const std::string base = "C:\\mods\\FLEET";
    const auto from = mapper.toHost(base);
    ASSERT_EQ(from, mod);
    for (const char* rel :
         {"odf", "Odf\\ships", "ODF\\SHIPS\\fdestroy.ODF", "bitmaps\\admiral\u00E9\\buttons",
          "Bitmaps/AdmiralsLog/Overlays", "New\\Odf", "d\u00E9fiant", "sounds.\\music ", ""}) {
        EXPECT_EQ(mapper.toHostBelow(*from, rel), mapper.toHost(base + "\\" + rel)) << rel;
    }
    // Nothing above the folder is reached from it.
    EXPECT_FALSE(mapper.toHostBelow(*from, "..\\Other"));
    EXPECT_FALSE(mapper.toHostBelow(*from, "odf\\..\\..\\Other"));
}

// Each text and the folder Wine 8 opens for it (GetFileAttributesW and
// GetFullPathNameW): the interop suite holds the same texts against Wine.
TEST_F(PathMapperTest, TrailingDotsAndBlanksAndDeviceTextsAsWin32ReadsThem) {
    const fs::path game = makeFolder(prefix.gameHost());
    const fs::path activision = game.parent_path();
    const fs::path missing = prefix.driveC() / "nowhere";
    const PathMapper mapper(prefix.path());
    struct Case {
        const char* text;
        std::optional<fs::path> host; // empty: the text maps to nothing
    };
    const Case cases[] = {
        // A component before a separator loses one trailing dot, the end of
        // the text all its dots and blanks.
        {"C:\\Program Files.\\Activision", activision},
        {"C:\\Program Files\\Activision ", activision},
        {"C:\\Program Files\\Activision. . .", activision},
        {"C:\\Program Files.\\Activision.", activision},
        {"C:\\Program Files\\Activision\\...", activision},
        {"C:\\Program Files\\Activision\\Star Trek Armada II\\ ", game},
        {"C:\\Program Files\\Activision\\Star Trek Armada II\\...\\..", game},
        {"C:\\Program Files\\\\\\Activision", activision},
        {"C:\\Program Files..\\Activision", prefix.driveC() / "Program Files." / "Activision"},
        {"C:\\Program Files \\Activision", prefix.driveC() / "Program Files " / "Activision"},
        {"C:\\Program Files\\Activision. \\x", activision.parent_path() / "Activision. " / "x"},
        // "..." before a separator is "..", which Wine finds nowhere.
        {"C:\\Program Files\\Activision\\...\\Star Trek Armada II",
         activision / "..." / "Star Trek Armada II"},
        // "\\?\" takes the rest as it stands; "\\.\" as any path text.
        {"\\\\?\\C:\\Program Files\\Activision", activision},
        {"\\\\?\\c:\\program files\\activision\\", activision},
        {"\\\\?\\C:\\", prefix.driveC()},
        {"\\\\?\\C:\\PROG~FBU\\ACTI~QHY", activision},
        {"\\\\?\\C:\\Program Files\\Activision.", activision.parent_path() / "Activision."},
        {"\\\\?\\C:\\Program Files\\Activision ", activision.parent_path() / "Activision "},
        {"\\\\?\\C:\\Program Files\\.\\Activision", std::nullopt},
        {"\\\\?\\C:\\Program Files\\..\\Program Files", std::nullopt},
        {"\\\\?\\C:\\Program Files\\\\Activision", std::nullopt},
        {"\\\\?\\C:/Program Files/Activision", std::nullopt},
        {"\\\\?\\C:", std::nullopt},
        {"\\\\?\\UNC\\server\\share", std::nullopt},
        {"\\\\.\\C:\\Program Files.\\Activision", activision},
        {"\\\\.\\C:\\Program Files\\..\\Program Files", prefix.driveC() / "Program Files"},
        {"C:\\nowhere.", missing},
        {"C:\\nowhere \\x. ", prefix.driveC() / "nowhere " / "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapper.toHost(c.text), c.host) << c.text;
    }
}

// Linux can hold names Win32 cannot reach by a path text ("x.", "x "). Pellor
// lists them, so a text naming one exactly acts on that one, never on the
// sibling Win32 would read it as.
TEST_F(PathMapperTest, ANameEndingInADotOrBlankThatIsThereIsTakenAsItIs) {
    const fs::path mods = makeFolder(prefix.driveC() / "mods");
    for (const char* name : {"My Mod", "My Mod.", "My Mod ", "Dot."}) {
        makeFolder(mods / name / "odf");
    }
    const PathMapper mapper(prefix.path());
    EXPECT_EQ(mapper.toHost("C:\\mods\\My Mod."), mods / "My Mod.");
    EXPECT_EQ(mapper.toHost("C:\\mods\\My Mod "), mods / "My Mod ");
    EXPECT_EQ(mapper.toHost("C:\\mods\\My Mod.\\odf"), mods / "My Mod." / "odf");
    EXPECT_EQ(mapper.toHost("C:\\mods\\My Mod..\\odf"), mods / "My Mod." / "odf");
    EXPECT_EQ(mapper.toHost("C:\\mods\\My Mod. "), mods / "My Mod");
    EXPECT_EQ(mapper.toHost("C:\\mods\\DOT."), mods / "DOT"); // as written only
    EXPECT_EQ(mapper.toHost("C:\\mods\\Dot"), mods / "Dot");
}

// A component that matches no name is compared with the short names of the
// folder's entries, the first in directory order winning, as Wine resolves
// it; a name that is its own short name has no hashed one.
TEST_F(PathMapperTest, HashedShortNamesLeadToTheirFolders) {
    const fs::path game = makeFolder(prefix.gameHost() / "odf");
    const fs::path dots = makeFolder(prefix.driveC() / "Games" / "St.Trek Armada 2.0");
    const fs::path hidden = makeFolder(prefix.driveC() / ".local" / "share" / "..foo");
    TempPrefix::writeFile(prefix.driveC() / "Games" / "archive.tar.gz", "x");
    const PathMapper mapper(prefix.path());
    struct Case {
        const char* text;
        fs::path host;
    };
    const Case cases[] = {
        {"C:\\PROG~FBU\\ACTI~QHY\\STAR~42I", game.parent_path()},
        {"c:\\prog~fbu\\acti~qhy\\star~42i\\ODF", game},
        {"C:\\PROG~FBU.\\ACTI~QHY\\STAR~42I ", game.parent_path()},
        {"C:\\GAMES\\ST_T~ERO.0", dots},
        {"C:\\Games\\ARCH~5FB.GZ", prefix.driveC() / "Games" / "archive.tar.gz"},
        {"C:\\_LOC~AHY\\SHARE\\_~~~~PDZ.FOO", hidden},
        // No short name leads there: kept as written, a name to be made.
        // ("odf" is its own short name, though its hash would be this.)
        {"C:\\Games\\STTR~ERO.0", prefix.driveC() / "Games" / "STTR~ERO.0"},
        {"C:\\PROG~FBU\\ACTI~QHY\\STAR~42I\\ODF~~KCQ", game.parent_path() / "ODF~~KCQ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapper.toHost(c.text), c.host) << c.text;
    }
}

TEST_F(PathMapperTest, CollidingShortNamesLeadToTheFirstInDirectoryOrder) {
    const fs::path twin = makeFolder(prefix.driveC() / "Twin");
    makeFolder(twin / "Star Trek Armada II");
    makeFolder(twin / "Star Trek Armada 2 copy 45866");
    fs::path first;
    for (const auto& entry : fs::directory_iterator(twin)) {
        first = entry.path();
        break;
    }
    const PathMapper mapper(prefix.path());
    EXPECT_EQ(mapper.toHost("C:\\Twin\\STAR~42I"), first);
    // An entry named so exactly comes first, as a literal name does.
    makeFolder(twin / "STAR~42I");
    EXPECT_EQ(mapper.toHost("C:\\Twin\\STAR~42I"), twin / "STAR~42I");
}

// Misses are answered from a kept index of the folder's names; it must never
// hide an entry made by someone else afterwards.
TEST_F(PathMapperTest, KeptNamesNeverHideALaterChange) {
    const fs::path dir = makeFolder(prefix.driveC() / "dir");
    const PathMapper mapper(prefix.path());
    EXPECT_EQ(mapper.toHost("C:\\dir\\readme.txt"), dir / "readme.txt");
    TempPrefix::writeFile(dir / "README.TXT", "made at once, in the same clock tick");
    EXPECT_EQ(mapper.toHost("C:\\dir\\readme.txt"), dir / "README.TXT");

    // A folder changed long ago is trusted by its time, which the next change moves.
    const fs::path old = makeFolder(prefix.driveC() / "old");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(mapper.toHost("C:\\old\\a.txt"), old / "a.txt");
    TempPrefix::writeFile(old / "A.TXT", "x");
    EXPECT_EQ(mapper.toHost("C:\\old\\a.txt"), old / "A.TXT");
    fs::rename(old / "A.TXT", old / "b.txt");
    EXPECT_EQ(mapper.toHost("C:\\old\\A.txt"), old / "A.txt");
    EXPECT_EQ(mapper.toHost("C:\\old\\B.TXT"), old / "b.txt");
}

TEST_F(PathMapperTest, WayBackTakesTheDeepestDriveThenTheLowestLetter) {
    const fs::path games = makeFolder(prefix.driveC() / "Games" / "A2");
    fs::create_directory_symlink("../drive_c/Games", prefix.path() / "dosdevices" / "g:");
    fs::create_directory_symlink("../drive_c", prefix.path() / "dosdevices" / "e:");
    const PathMapper mapper(prefix.path());
    EXPECT_EQ(mapper.toWindows(prefix.driveC() / "Program Files" / "x.txt"),
              "C:\\Program Files\\x.txt");
    EXPECT_EQ(mapper.toWindows(prefix.driveC()), "C:\\");
    EXPECT_EQ(mapper.toWindows(games / "Armada2.exe"), "G:\\A2\\Armada2.exe");
    EXPECT_EQ(mapper.toWindows("/usr/share"), "Z:\\usr\\share");
    std::string outside = (prefix.path() / "system.reg").string();
    std::replace(outside.begin(), outside.end(), '/', '\\');
    EXPECT_EQ(mapper.toWindows(prefix.path() / "system.reg"), "Z:" + outside);
    // Round trip through a resolved spelling of the prefix.
    EXPECT_EQ(mapper.toWindows(fs::canonical(games)), "G:\\A2");
}

TEST_F(PathMapperTest, DefaultPrefixIsAnAbsoluteWineprefixElseHomeWine) {
    // Restores an environment variable when the test ends.
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
        explicit SavedVariable(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) {
                value = v;
            }
        }
        ~SavedVariable() {
            if (value) {
                setenv(name, value->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    };
    const SavedVariable savedPrefix("WINEPREFIX");
    const SavedVariable savedHome("HOME");
    setenv("HOME", "/home/player", 1);
    setenv("WINEPREFIX", "/opt/games/wine", 1);
    EXPECT_EQ(PathMapper::defaultPrefix(), fs::path("/opt/games/wine"));
    setenv("WINEPREFIX", "relative/wine", 1);
    EXPECT_EQ(PathMapper::defaultPrefix(), fs::path("/home/player/.wine"));
    unsetenv("WINEPREFIX");
    EXPECT_EQ(PathMapper::defaultPrefix(), fs::path("/home/player/.wine"));
}

} // namespace
} // namespace pellor

namespace pellor {
namespace {

// Zip files made on Windows leave names in the ANSI code page.
TEST(HostNamesTest, ANameThatIsNoUtf8ReadsAsCp1252) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"D\u00E9fiant", "D\u00E9fiant"}, // UTF-8 stays as it is
        {"D\351fiant", "D\u00E9fiant"},
        {"\x80\x9F", "\u20AC\u0178"}, // cp1252, not Latin-1
        {"a\x81z", "a\u0081z"},       // an undefined byte: its C1 control
        {"\xC3", "\u00C3"},           // a sequence cut short
    };
    for (const auto& [host, text] : cases) {
        EXPECT_EQ(windowsName(host), text) << host;
    }
}

TEST_F(PathMapperTest, ANameThatIsNoUtf8IsFoundByItsWindowsText) {
    const fs::path defiant = makeFolder(prefix.driveC() / "mods" / "D\351fiant");
    TempPrefix::writeFile(defiant / "caf\351.bmp", "cp1252");
    const PathMapper mapper(prefix.path());
    EXPECT_EQ(mapper.toHost("C:\\mods\\D\u00E9fiant\\caf\u00E9.bmp"), defiant / "caf\351.bmp");
    EXPECT_EQ(mapper.toHost("C:\\MODS\\D\u00C9FIANT\\CAF\u00C9.BMP"), defiant / "caf\351.bmp");
    EXPECT_EQ(mapper.toHost("C:\\mods\\D\351fiant"), defiant); // by its bytes too
    // A new name is spelled as its text, so that the way back leads to it again.
    const auto fresh = mapper.toHost("C:\\mods\\D\351fiant\\na\357ve.bmp");
    EXPECT_EQ(fresh, defiant / "na\u00EFve.bmp");
    EXPECT_EQ(mapper.toHost(mapper.toWindows(*fresh).value_or("")), fresh);
    EXPECT_EQ(mapper.toWindows(defiant / "caf\351.bmp"), "C:\\mods\\D\u00E9fiant\\caf\u00E9.bmp");

    // The exact text comes before a name that matches it in other case only.
    TempPrefix::writeFile(defiant / "CAF\u00C9.bmp", "utf-8, upper case");
    const PathMapper again(prefix.path());
    EXPECT_EQ(again.toHost("C:\\mods\\D\u00E9fiant\\caf\u00E9.bmp"), defiant / "caf\351.bmp");
}

} // namespace
} // namespace pellor
