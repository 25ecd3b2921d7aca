// SPDX-License-Identifier: GPL-3.0-or-later
// Short names and path texts as Wine reads them: Wine's answers through the
// Win32 API (GetShortPathNameW, a listing's short names, GetFileAttributesW,
// GetFullPathNameW) held against Pellor's.
#include "Wine.h"
#include "core/FileSystemService.h"
#include "platform/ShortName.h"
#include "support/TempPrefix.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace pellor {
namespace {

namespace fs = std::filesystem;
using interop::probe;
using interop::probeLine;

// Every shape of hashed name, and names that are their own short name. A
// listing reaches the names that end in a dot or a blank, which no path text
// can.
TEST(ShortNames, ATableOfNamesHashedAsWineHashesThem) {
    const interop::Folder folder("ShortNames");
    const char* const names[] = {
        "Program Files",
        "Activision",
        "Star Trek Armada II",
        "Star Trek Armada 2 copy 45866",
        "a.b.c",
        "St.Trek Armada 2.0",
        ".profile",
        "..foo",
        "v1.2.3 Armada",
        "...x",
        "....",
        ".a.b",
        "a..b",
        "name.",
        "x.y.z.",
        "a.b.",
        "sss ",
        "x .",
        " lead",
        "abcdefghi",
        "abcdefgh.html",
        "12345678.1234",
        "archive.tar.gz",
        "aaaa.b.c.d",
        "ab.cdef",
        "a b.c d",
        "x+y.txt",
        "AB[1].o,f",
        "Lower Case.TXT",
        "Ünïcode.txt",
        "Ärger mit Öl.txt",
        "é",
        "odf",
        "A.B",
        "1.2",
        "ab~1.txt",
        "~abc",
        "ModInfo.txt",
    };
    for (const char* name : names) {
        test::TempPrefix::writeFile(folder.host() / name, "x");
    }
    std::map<std::string, std::string> wine;
    for (const std::string& line : probe({"names", folder.windows() + "\\*"})) {
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        wine[line.substr(0, tab)] = line.substr(tab + 1);
    }
    for (const char* name : names) {
        ASSERT_TRUE(wine.count(name)) << name;
        EXPECT_EQ(wineShortName(name), wine[name]) << name;
    }
}

// Folders below one another, each component hashed: Wine's short path is
// Pellor's, and Pellor finds the folder by it again.
TEST(ShortNames, AFolderIsFoundByItsShortPath) {
    const interop::Folder folder("ShortPaths");
    const FileSystemService files{PathMapper(interop::prefix())};
    const char* const paths[] = {
        "Program Files\\Activision\\Star Trek Armada II",
        "St.Trek Armada 2.0",
        ".local\\share\\Star Trek Armada II",
        ".local\\..foo\\v1.2.3 Armada\\odf",
        "Games\\archive.tar.gz\\a.b.c",
    };
    for (const char* relative : paths) {
        SCOPED_TRACE(relative);
        std::string hostRelative = relative;
        std::replace(hostRelative.begin(), hostRelative.end(), '\\', '/');
        const fs::path host = folder.host() / hostRelative;
        fs::create_directories(host);
        const std::string text = folder.windows() + "\\" + relative;
        const std::string shortText = probeLine({"short", text});
        EXPECT_EQ(files.shortPath(text), shortText);
        EXPECT_EQ(files.mapper().toHost(shortText), host);
        EXPECT_TRUE(files.isFolder(shortText));
        EXPECT_EQ(files.longPath(shortText), text);
        EXPECT_EQ(probeLine({"exists", shortText}), "yes");
    }
}

// A name in 8.3 form, as the last component of a text: the folder test
// gives the entry Wine's FindFirstFileW gives for it, also where two entries
// share the short name or another one has that very name in other letter
// case.
TEST(ShortNames, TheFolderTestOfAShortNameGivesWinesEntry) {
    const interop::Folder folder("ShortFind");
    const FileSystemService files{PathMapper(interop::prefix())};
    const fs::path game = folder.host() / "Program Files" / "Activision" / "Star Trek Armada II";
    fs::create_directories(game);
    test::TempPrefix::writeFile(game / "Armada2.exe", "MZ");
    test::TempPrefix::writeFile(game / "fdestroy_old.odf", "x");
    fs::create_directories(folder.host() / "Twins" / "Star Trek Armada II");
    fs::create_directories(folder.host() / "Twins" / "Star Trek Armada 2 copy 45866");
    fs::create_directories(folder.host() / "Shaped" / "Star Trek Armada II");
    test::TempPrefix::writeFile(folder.host() / "Shaped" / "star~42i", "x");
    const std::string base = folder.windows() + "\\";
    const std::vector<std::string> texts = {
        base + "PROG~FBU\\ACTI~QHY\\STAR~42I",
        base + "prog~fbu\\acti~qhy\\star~42i",
        base + "PROG~FBU\\ACTI~QHY\\STAR~42I\\" + wineShortName("fdestroy_old.odf"),
        base + "PROG~FBU\\ACTI~QHY\\STAR~42I\\ARMADA2.EXE",
        base + "PROG~FBU\\ACTI~QHY\\STAR~42J",
        base + "Twins\\STAR~42I",
        base + "Shaped\\STAR~42I",
        base + "Shaped\\star~42i",
    };
    std::vector<std::string> args = {"find-each"};
    args.insert(args.end(), texts.begin(), texts.end());
    const std::vector<std::string> wine = probe(args);
    ASSERT_EQ(wine.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(files.folderTest(texts[i]), wine[i].substr(0, wine[i].find('|'))) << texts[i];
    }
}

// Two folders with one short name: the short name leads where Wine's does.
TEST(ShortNames, ACollidingShortNameLeadsWhereWinesLeads) {
    const interop::Folder folder("ShortTwins");
    const PathMapper mapper(interop::prefix());
    for (const char* name : {"Star Trek Armada II", "Star Trek Armada 2 copy 45866"}) {
        fs::create_directories(folder.host() / name);
        test::TempPrefix::writeFile(folder.host() / name / (std::string("in ") + name), "x");
    }
    const std::vector<std::string> listed = probe({"find", folder.windows() + "\\STAR~42I\\in *"});
    ASSERT_EQ(listed.size(), 1u);
    const std::optional<fs::path> host = mapper.toHost(folder.windows() + "\\STAR~42I");
    ASSERT_TRUE(host);
    EXPECT_EQ("in " + host->filename().string(), listed.front());
}

// Texts with trailing dots and blanks, "\\?\" and "\\.\": whether Wine finds
// them, and where Pellor's mapper leads, which must be the same folder.
TEST(PathTexts, TrailingDotsBlanksAndDeviceTextsReadAsWineReadsThem) {
    const interop::Folder folder("PathTexts");
    const fs::path game = folder.host() / "Program Files" / "Activision" / "Star Trek Armada II";
    fs::create_directories(game);
    const fs::path activision = game.parent_path();
    const std::string base = folder.windows();
    struct Case {
        std::string text;
        std::optional<fs::path> host; // where Wine finds it; empty: Wine finds nothing
    };
    const Case cases[] = {
        {base + "\\Program Files.\\Activision", activision},
        {base + "\\Program Files\\Activision ", activision},
        {base + "\\Program Files\\Activision. ", activision},
        {base + "\\Program Files\\Activision..", activision},
        {base + "\\Program Files\\Activision . . .", activision},
        {base + "\\Program Files.\\Activision.", activision},
        {base + "\\Program Files\\Activision\\...", activision},
        {base + "\\Program Files\\Activision\\. .", activision},
        {base + "\\Program Files\\Activision\\Star Trek Armada II\\ ", game},
        {base + "\\Program Files\\Activision\\Star Trek Armada II\\...\\..", game},
        {base + "\\Program Files\\\\\\Activision", activision},
        {base + "\\PROGRA~1.\\ACTIVI~1 ", std::nullopt},
        {base + "\\PROG~FBU.\\ACTI~QHY \\STAR~42I. ", std::nullopt},
        {base + "\\PROG~FBU.\\ACTI~QHY\\STAR~42I. ", game},
        {base + "\\Program Files..\\Activision", std::nullopt},
        {base + "\\Program Files .\\Activision", std::nullopt},
        {base + "\\Program Files \\Activision", std::nullopt},
        {base + "\\Program Files\\Activision. \\Star Trek Armada II", std::nullopt},
        {base + "\\Program Files\\Activision\\...\\Star Trek Armada II", std::nullopt},
        {"\\\\?\\" + base + "\\Program Files\\Activision", activision},
        {"\\\\?\\" + base + "\\PROGRAM FILES\\activision\\", activision},
        {"\\\\?\\" + base + "\\PROG~FBU\\ACTI~QHY\\STAR~42I", game},
        {"\\\\?\\" + base + "\\Program Files.\\Activision", std::nullopt},
        {"\\\\?\\" + base + "\\Program Files\\Activision ", std::nullopt},
        {"\\\\?\\" + base + "\\Program Files\\.\\Activision", std::nullopt},
        {"\\\\?\\" + base + "\\Program Files\\Activision\\..", std::nullopt},
        {"\\\\?\\" + base + "\\Program Files\\\\Activision", std::nullopt},
        {"\\\\?\\" + base + "/Program Files/Activision", std::nullopt},
        {"\\\\.\\" + base + "\\Program Files.\\Activision", activision},
        {"\\\\.\\" + base + "\\Program Files\\..\\Program Files\\Activision", activision},
    };
    const PathMapper mapper(interop::prefix());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(probeLine({"exists", c.text}), c.host ? "yes" : "no");
        const std::optional<fs::path> host = mapper.toHost(c.text);
        if (c.host) {
            EXPECT_EQ(host, c.host);
        } else {
            EXPECT_FALSE(host && fs::exists(*host)) << host->string();
        }
    }
    // Wine's full path of a text names the folder Pellor maps the text to.
    for (const Case& c : cases) {
        if (c.host && !c.text.starts_with("\\\\")) {
            EXPECT_EQ(mapper.toHost(probeLine({"full", c.text})), c.host) << c.text;
        }
    }
}

} // namespace
} // namespace pellor
