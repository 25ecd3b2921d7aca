// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Compatibility.h"

#include "core/FileSystemService.h"
#include "core/ModLibrary.h"
#include "support/NobodyAccess.h"
#include "support/TempPrefix.h"
#include "ui/text/CheckTexts.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace pellor::test {
namespace {

using Names = std::vector<std::string>;

class CompatibilityTest : public ::testing::Test {
protected:
    void put(std::string_view mod, std::string relative) {
        std::replace(relative.begin(), relative.end(), '\\', '/');
        TempPrefix::writeFile(prefix.modsHost() / std::string(mod) / relative, "x");
    }
    std::string base(std::string_view side) const {
        return sideBase(side == GameSide, side, TempPrefix::GameDirectory,
                        TempPrefix::PellorDirectory);
    }
    Status check(std::string_view a, std::string_view b, Names& conflicts) {
        return checkCompatibility(files, base(a), base(b), conflicts);
    }

    TempPrefix prefix;
    FileSystemService files{PathMapper(prefix.path())};
};

TEST_F(CompatibilityTest, SelectionIsTestedInItsOrder) {
    struct Case {
        std::string first, second, text, title;
    };
    const std::vector<Case> cases{
        {"", "", "Please select two mods.", "Select two mods"},
        {"Alpha", "Alpha", "Please select two different mods.", "Same mod"},
        {"", "Alpha", "Please select a mod in the first box.", "Select a mod"},
        {"Alpha", "", "Please select a mod in the second box.", "Select a mod"},
    };
    for (const Case& c : cases) {
        const auto problem = checkSelection(c.first, c.second);
        ASSERT_TRUE(problem) << c.text;
        EXPECT_EQ(selectionProblemText(*problem), c.text);
        EXPECT_EQ(selectionProblemTitle(*problem), c.title);
    }
    EXPECT_FALSE(checkSelection("Alpha", "alpha")) << "sides compare exactly";
    EXPECT_FALSE(checkSelection(GameSide, "Alpha"));

    EXPECT_EQ(checkFailureMessage("Permission denied: C:\\x\\"),
              "Error: Permission denied: C:\\x\\.");
    EXPECT_EQ(checkFailureMessage(OutOfMemory),
              "Error: Out of memory. Please select two smaller mods or put the larger mod in the "
              "second box.");
}

TEST_F(CompatibilityTest, ReportsSharedFilesInTheFirstSidesOrder) {
    for (const char* f : {"odf\\ships\\fdestroy.odf", "odf\\ships\\Kbirdp.odf", "sounds\\a.wav",
                          "ModInfo.txt", "ModPic.bmp", "root.txt", "mymod\\notes.txt"}) {
        put("Alpha", f);
    }
    for (const char* f :
         {"root.txt", "sounds\\a.wav", "odf\\ships\\fdestroy.odf", "odf\\ships\\kbirdp.odf",
          "ModInfo.txt", "ModPic.bmp", "mymod\\notes.txt"}) {
        put("Beta", f);
    }
    Names conflicts;
    ASSERT_TRUE(check("Alpha", "Beta", conflicts));
    // Known folders in table order, the root last, letter case ignored;
    // Pellor's own files and folders the game does not know never count.
    EXPECT_EQ(conflicts, (Names{"odf\\ships\\fdestroy.odf", "odf\\ships\\Kbirdp.odf",
                                "sounds\\a.wav", "root.txt"}));

    ASSERT_TRUE(check("Beta", "Missing", conflicts));
    EXPECT_TRUE(conflicts.empty()) << "a missing side has no names";
}

// Names that differ in letter case alone are one file under Wine, folded as
// everywhere else in Pellor; a known folder may be spelled several ways in
// one mod. One line per game file, in the first side's spelling.
TEST_F(CompatibilityTest, LetterCaseIsIgnoredAsWineIgnoresIt) {
    struct Case {
        const char* name;
        Names first, second, conflicts;
    };
    const std::vector<Case> cases{
        {"file names", {"odf\\ships\\A.odf"}, {"odf\\ships\\a.odf"}, {"odf\\ships\\A.odf"}},
        {"beyond ASCII", {"sounds\\Ärger.wav"}, {"sounds\\äRGER.WAV"}, {"sounds\\Ärger.wav"}},
        {"folder spellings",
         {"odf\\ships\\x.odf", "Odf\\Ships\\y.odf"},
         {"ODF\\ships\\y.odf", "odf\\SHIPS\\x.odf"},
         {"odf\\ships\\y.odf", "odf\\ships\\x.odf"}}, // Wine's order: "Odf" first
        {"one file twice on the first side",
         {"odf\\a.odf", "Odf\\a.odf", "odf\\A.odf"},
         {"odf\\A.ODF"},
         {"odf\\a.odf"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = "A" + std::to_string(n), b = "B" + std::to_string(n++);
        for (const std::string& f : c.first) {
            put(a, f);
        }
        for (const std::string& f : c.second) {
            put(b, f);
        }
        Names conflicts;
        ASSERT_TRUE(check(a, b, conflicts));
        EXPECT_EQ(conflicts, c.conflicts);
    }
}

// A mod's ModInfo.txt never goes into the game, in any letter case and in
// any known folder: never a conflict, whichever side spells it which way.
TEST_F(CompatibilityTest, ModInfoInAnyLetterCaseIsNoConflict) {
    for (const char* f : {"modinfo.txt", "odf\\MODINFO.TXT", "odf\\a.odf"}) {
        put("Lower", f);
    }
    for (const char* f : {"ModInfo.txt", "odf\\ModInfo.txt", "odf\\a.odf"}) {
        put("Exact", f);
    }
    for (const auto& [first, second] : {std::pair{"Lower", "Exact"}, std::pair{"Exact", "Lower"}}) {
        SCOPED_TRACE(first);
        Names conflicts;
        ASSERT_TRUE(check(first, second, conflicts));
        EXPECT_EQ(conflicts, Names{"odf\\a.odf"});
        Names one, two;
        ASSERT_TRUE(listSideFiles(files, base(first), false, one));
        ASSERT_TRUE(listSideFiles(files, base(second), true, two));
        EXPECT_EQ(findConflicts(one, two), Names{"odf\\a.odf"});
    }
}

// Only listed files count: hidden and system ones on either side never do,
// a visible twin in letter case stands for its hidden one, and a name that
// is no UTF-8 is compared and reported as its cp1252 text. A link counts by
// its own name and attribute; one to a folder is no file.
TEST_F(CompatibilityTest, OnlyListedFilesCount) {
    struct File {
        std::string path;
        unsigned attributes = 0x20;
    };
    struct Case {
        const char* name;
        std::vector<File> first, second;
        Names conflicts;
    };
    const unsigned hidden = 0x22, system = 0x4;
    const std::vector<Case> cases{
        {"hidden on the first side",
         {{"odf\\a.odf", hidden}, {"odf\\b.odf"}},
         {{"odf\\a.odf"}, {"odf\\b.odf"}},
         {"odf\\b.odf"}},
        {"system on the second side",
         {{"odf\\a.odf"}, {"odf\\b.odf"}},
         {{"odf\\a.odf", system}, {"odf\\b.odf"}},
         {"odf\\b.odf"}},
        {"a visible twin on the second side",
         {{"odf\\a.odf"}},
         {{"odf\\A.odf", hidden}, {"odf\\a.ODF"}},
         {"odf\\a.odf"}},
        {"every twin hidden",
         {{"odf\\a.odf"}},
         {{"odf\\A.odf", hidden}, {"odf\\a.ODF", hidden}},
         {}},
        {"the first side's hidden twin", // Wine's order puts "A.odf" first
         {{"odf\\A.odf", hidden}, {"odf\\a.odf"}},
         {{"odf\\A.ODF"}},
         {"odf\\a.odf"}},
        {"dot names, hidden whatever their attribute says",
         {{"odf\\.a.odf", 0}, {"odf\\.b.odf"}},
         {{"odf\\.a.odf"}, {"odf\\.b.odf"}},
         {}},
        {"names that are no UTF-8",
         {{"sounds\\caf\xE9.wav"}, {"sounds\\\xC4RA.wav"}},
         {{"sounds\\CAF\xC9.wav"}, {"sounds\\ära.wav"}},
         {"sounds\\café.wav", "sounds\\ÄRA.wav"}},
    };
    int n = 0;
    const auto make = [&](const std::string& mod, const std::vector<File>& side) {
        for (const File& f : side) {
            std::string relative = f.path;
            std::replace(relative.begin(), relative.end(), '\\', '/');
            const fs::path p = TempPrefix::writeFile(prefix.modsHost() / mod / relative, "x");
            if (f.attributes != 0) {
                TempPrefix::setDosAttributes(p, f.attributes);
            }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = "H" + std::to_string(n), b = "I" + std::to_string(n++);
        make(a, c.first);
        make(b, c.second);
        Names conflicts;
        ASSERT_TRUE(check(a, b, conflicts));
        EXPECT_EQ(conflicts, c.conflicts);
    }

    const fs::path outside = prefix.path() / "outside";
    TempPrefix::setHidden(TempPrefix::writeFile(outside / "hidden.odf", "x"));
    fs::create_directories(outside / "folder.odf");
    put("L", "odf\\link.odf");
    put("L", "odf\\dir.odf");
    fs::create_directories(prefix.modsHost() / "M" / "odf");
    fs::create_symlink(outside / "hidden.odf", prefix.modsHost() / "M" / "odf" / "link.odf");
    fs::create_directory_symlink(outside / "folder.odf",
                                 prefix.modsHost() / "M" / "odf" / "dir.odf");
    Names conflicts;
    ASSERT_TRUE(check("L", "M", conflicts));
    EXPECT_EQ(conflicts, (Names{"odf\\link.odf"}));
}

TEST_F(CompatibilityTest, GameSideIsTheGameDirectory) {
    TempPrefix::writeFile(prefix.gameHost() / "odf/ships/fdestroy.odf", "x");
    TempPrefix::writeFile(prefix.gameHost() / "Armada2.exe", "x");
    put("Alpha", "odf\\ships\\fdestroy.odf");
    put("Alpha", "odf\\ships\\new.odf");
    Names conflicts;
    ASSERT_TRUE(check("Alpha", GameSide, conflicts));
    EXPECT_EQ(conflicts, (Names{"odf\\ships\\fdestroy.odf"}));
}

// A name that ends in a dot or a blank goes into no game (install makes it
// a failed step) and no Windows program opens it: it is shared with nothing,
// on either side, also where the game holds one an earlier version copied.
TEST_F(CompatibilityTest, NamesEndingInADotOrBlankAreSharedWithNothing) {
    for (const char* f : {"odf\\a.odf.", "odf\\b.odf ", "odf\\c.odf", "sounds\\d.wav . "}) {
        put("Alpha", f);
        put("Beta", f);
    }
    TempPrefix::writeFile(prefix.gameHost() / "odf/a.odf.", "x");
    TempPrefix::writeFile(prefix.gameHost() / "odf/c.odf", "x");
    Names conflicts;
    ASSERT_TRUE(check("Alpha", "Beta", conflicts));
    EXPECT_EQ(conflicts, Names{"odf\\c.odf"});
    ASSERT_TRUE(check("Alpha", GameSide, conflicts));
    EXPECT_EQ(conflicts, Names{"odf\\c.odf"});
    Names listed;
    ASSERT_TRUE(listSideFiles(files, base("Alpha"), true, listed));
    EXPECT_EQ(listed, Names{"odf\\c.odf"});
}

// The comparison once refused sides above 10,000 names; it has no limit.
TEST_F(CompatibilityTest, LargeSidesAreCompared) {
    const fs::path a = prefix.modsHost() / "Alpha" / "Textures";
    const fs::path b = prefix.modsHost() / "Beta" / "Textures";
    fs::create_directories(a);
    fs::create_directories(b);
    for (int i = 0; i < 10'001; ++i) {
        const std::string name = "t" + std::to_string(i) + ".tga";
        TempPrefix::writeFile(a / name, "");
        if (i % 1000 == 7) {
            TempPrefix::writeFile(b / name, "");
        }
    }
    std::size_t listed = 0;
    std::size_t lastProgress = 0;
    CheckHooks hooks;
    hooks.firstSideListed = [&](std::size_t n) {
        listed = n;
    };
    hooks.progress = [&](std::size_t k, std::size_t n) {
        EXPECT_EQ(n, 10'001u);
        lastProgress = k;
    };
    Names conflicts;
    ASSERT_TRUE(checkCompatibility(files, base("Alpha"), base("Beta"), conflicts, hooks));
    EXPECT_EQ(listed, 10'001u);
    EXPECT_EQ(lastProgress, 10'001u);
    ASSERT_EQ(conflicts.size(), 10u);
    EXPECT_EQ(conflicts.front(), "Textures\\t1007.tga") << "in listing order";
}

TEST_F(CompatibilityTest, UnreadableFolderIsAFailureWithItsReason) {
    if (!NobodyAccess::available()) {
        GTEST_SKIP() << "needs root to act as an unprivileged user";
    }
    NobodyAccess::openToOthers(prefix.path());
    put("Alpha", "odf\\ships\\a.odf");
    put("Beta", "odf\\ships\\a.odf");
    fs::permissions(prefix.modsHost() / "Beta" / "odf" / "ships", fs::perms::none);
    Names conflicts{"stale"};
    Status status;
    {
        NobodyAccess nobody;
        status = check("Alpha", "Beta", conflicts);
    }
    ASSERT_FALSE(status);
    EXPECT_EQ(status.reason(),
              "Permission denied: " + modFolder(TempPrefix::PellorDirectory, "Beta") +
                  "\\odf\\ships\\");
    EXPECT_TRUE(conflicts.empty());
}

} // namespace
} // namespace pellor::test
