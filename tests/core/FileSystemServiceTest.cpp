// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileSystemService.h"

#include "core/FolderFiles.h"
#include "core/LaunchBatch.h"
#include "platform/HostFiles.h"
#include "platform/ShortName.h"
#include "support/EndlessFiles.h"
#include "support/TempPrefix.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace pellor {
namespace {

using test::TempPrefix;
using Names = std::vector<std::string>;

class FileSystemServiceTest : public ::testing::Test {
protected:
    TempPrefix prefix;
    FileSystemService files{PathMapper(prefix.path())};
    const std::string game{TempPrefix::GameDirectory};
    const fs::path gameHost = prefix.gameHost();

    FileSystemServiceTest() { fs::create_directories(gameHost); }

    std::string at(std::string_view relative) const { return game + "\\" + std::string(relative); }

    static fs::path write(const fs::path& p, std::string_view bytes = "data") {
        return TempPrefix::writeFile(p, bytes);
    }

    // Every entry of a host folder, hidden ones included.
    static Names hostEntries(const fs::path& folder) {
        Names names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static unsigned mode(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        return static_cast<unsigned>(st.st_mode & 0777);
    }
};

TEST_F(FileSystemServiceTest, ListingsMatchPatternsHideHiddenEntriesAndSortAsWine) {
    const fs::path odf = gameHost / "odf";
    write(odf / "b.odf");
    write(odf / "A.ODF");
    write(odf / "B.odf");
    write(odf / "Makefile");
    write(odf / "notes.txt");
    fs::create_directories(odf / "ships");
    // Wine hides a dot name whatever its attribute says, and reads only a
    // lower-case "0x" as one.
    write(odf / ".dotfile");
    TempPrefix::setDosAttributes(write(odf / ".archive.odf"), 0x20);
    TempPrefix::setHidden(write(odf / ".unhidden.odf"), false);
    TempPrefix::setDosAttributeText(write(odf / "upper.odf"), "0X2");
    TempPrefix::setDosAttributeText(write(odf / "ended.odf"), std::string_view("0x2\0", 4));
    TempPrefix::setHidden(write(odf / "secret.odf"));
    TempPrefix::setDosAttributes(write(odf / "system.odf"), 0x4);
    fs::create_directories(odf / "hiddenDir");
    TempPrefix::setHidden(odf / "hiddenDir");
    const fs::path outside = prefix.path() / "outside";
    write(outside / "linked.odf");
    fs::create_directory_symlink(outside, odf / "linkedDir");
    fs::create_symlink(outside / "linked.odf", odf / "link.odf");
    fs::create_symlink(outside / "missing.odf", odf / "dangling.odf");

    struct Case {
        const char* pattern;
        ListMode mode;
        Names names;
    };
    const Names allFiles = {"A.ODF",    "B.odf",     "b.odf",    "link.odf",
                            "Makefile", "notes.txt", "upper.odf"};
    const Case cases[] = {
        {"odf\\*", ListMode::FilesOnly, allFiles},
        {"odf\\*.*", ListMode::FilesOnly, allFiles},
        {"ODF\\*.odf", ListMode::FilesOnly, {"A.ODF", "B.odf", "b.odf", "link.odf", "upper.odf"}},
        {"odf\\?.odf", ListMode::FilesOnly, {"A.ODF", "B.odf", "b.odf"}},
        {"odf\\make*", ListMode::FilesOnly, {"Makefile"}},
        {"odf\\notes.*", ListMode::FilesOnly, {"notes.txt"}},
        {"odf\\SECRET.ODF", ListMode::FilesOnly, {}},
        {"odf\\.unhidden.odf", ListMode::FilesOnly, {}},
        {"odf\\ships", ListMode::FilesOnly, {}},
        {"odf\\ships", ListMode::WithFolders, {"ships"}},
        {"odf\\*",
         ListMode::WithFolders,
         {".", "..", "A.ODF", "B.odf", "b.odf", "link.odf", "linkedDir", "Makefile", "notes.txt",
          "ships", "upper.odf"}},
        {"odf\\",
         ListMode::WithFolders,
         {".", "..", "A.ODF", "B.odf", "b.odf", "link.odf", "linkedDir", "Makefile", "notes.txt",
          "ships", "upper.odf"}},
        {"odf\\s*", ListMode::WithFolders, {"ships"}},
        {"missing\\*", ListMode::WithFolders, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files.listNames(at(c.pattern), c.mode), c.names) << c.pattern;
    }

    // A link lists as what it points to.
    for (const DirEntry& entry : files.list(at("odf\\l*"), ListMode::WithFolders)) {
        EXPECT_EQ(entry.isFolder, entry.name == "linkedDir") << entry.name;
    }
}

// What Wine 8's FindFirstFileW answers for a name without wildcards: the
// exact spelling when it is there, else the first twin in Wine's order (not
// the first in directory order); the one entry even when it is hidden or a
// folder, so that the listing shows nothing then.
TEST_F(FileSystemServiceTest, ALiteralNameListsTheOneEntryWineReturns) {
    const fs::path twins = gameHost / "twins";
    write(twins / "Armada2.exe");
    write(twins / "ARMADA2.EXE");
    const fs::path one = gameHost / "one";
    write(one / "ARMADA2.EXE");
    const fs::path four = gameHost / "four";
    for (const char* name : {"aBc", "abC", "Abc", "ABc"}) {
        write(four / name);
    }
    const fs::path hiding = gameHost / "hiding";
    TempPrefix::setHidden(write(hiding / "SAVE.DAT"));
    write(hiding / "save.dat");
    const fs::path mixed = gameHost / "mixed";
    fs::create_directories(mixed / "Odf");
    write(mixed / "odf");

    struct Case {
        const char* pattern;
        ListMode mode;
        Names names;
    };
    const Case cases[] = {
        {"twins\\Armada2.exe", ListMode::FilesOnly, {"Armada2.exe"}},
        {"twins\\ARMADA2.EXE", ListMode::FilesOnly, {"ARMADA2.EXE"}},
        {"twins\\armada2.exe", ListMode::FilesOnly, {"ARMADA2.EXE"}},
        {"twins\\Armada2.*", ListMode::FilesOnly, {"ARMADA2.EXE", "Armada2.exe"}},
        {"one\\Armada2.exe", ListMode::FilesOnly, {"ARMADA2.EXE"}},
        {"four\\ABC", ListMode::FilesOnly, {"ABc"}},
        {"four\\abc", ListMode::FilesOnly, {"ABc"}},
        {"four\\abC", ListMode::FilesOnly, {"abC"}},
        {"hiding\\Save.dat", ListMode::FilesOnly, {}},
        {"hiding\\save.dat", ListMode::FilesOnly, {"save.dat"}},
        {"mixed\\ODF", ListMode::WithFolders, {"Odf"}},
        {"mixed\\ODF", ListMode::FilesOnly, {}},
        {"mixed\\odf", ListMode::FilesOnly, {"odf"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files.listNames(at(c.pattern), c.mode), c.names) << c.pattern;
    }
    EXPECT_EQ(files.folderTest(at("TWINS\\armada2.EXE")), "ARMADA2.EXE");
}

// The names-only listing of the check and the counts: the files list()
// gives, told apart from hidden ones by each entry's own attribute, read
// through the open folder and never through a link.
TEST_F(FileSystemServiceTest, NamesOnlyListingKeepsTheListingsRules) {
    const fs::path odf = gameHost / "odf";
    for (const char* name : {"plain.odf", "A.odf", "a.odf", ".dotted.odf", "Ära.odf", "Über.odf",
                             "caf\xE9.odf", "\xC4ra.odf",
                             "\xDC"
                             "ber.odf"}) {
        write(odf / name);
    }
    TempPrefix::setDosAttributes(write(odf / ".shown.odf"), 0x20); // a dot name hides anyway
    TempPrefix::setHidden(write(odf / "secret.odf"));
    TempPrefix::setDosAttributes(write(odf / "system.odf"), 0x4);
    TempPrefix::setHidden(odf / "Über.odf");                // its twin that is no UTF-8 shows
    ASSERT_EQ(mkfifo((odf / "pipe.odf").c_str(), 0644), 0); // listed, never opened
    fs::create_directories(odf / "ships");
    const fs::path outside = prefix.path() / "outside";
    TempPrefix::setHidden(write(outside / "hidden.odf"));
    write(outside / "shown.odf");
    fs::create_symlink(outside / "hidden.odf", odf / "link.odf");
    fs::create_symlink(outside / "shown.odf", odf / ".dotlink.odf");
    fs::create_directory_symlink(outside, odf / "dirlink");
    fs::create_symlink(outside / "missing.odf", odf / "dangling.odf");

    FolderFiles listed;
    ASSERT_TRUE(files.listFiles(at("odf"), listed));
    std::vector<DirEntry> visible;
    for (const DirEntry& entry : listed.entries()) {
        EXPECT_FALSE(entry.isFolder) << entry.name;
        if (!listed.isHidden(entry)) {
            visible.push_back(entry);
        }
    }
    EXPECT_EQ(listed.visibleCount(), visible.size());
    sortAsWine(visible);
    Names names;
    for (const DirEntry& entry : visible) {
        names.push_back(entry.name);
        if (entry.name == "café.odf") {
            EXPECT_EQ(entry.hostName, "caf\xE9.odf");
        }
    }
    // A link's own name and attribute decide, never its target's: the
    // hidden file behind link.odf stays unread, as in every listing.
    EXPECT_EQ(names, (Names{"A.odf", "a.odf", "café.odf", "link.odf", "pipe.odf", "plain.odf",
                            "Ära.odf", "Über.odf"}));
    EXPECT_EQ(names, files.listNames(at("odf\\*"), ListMode::FilesOnly)) << "as list() gives them";

    ASSERT_TRUE(files.listFiles(at("missing\\"), listed));
    EXPECT_TRUE(listed.entries().empty());
}

TEST_F(FileSystemServiceTest, FolderTestGivesTheStoredNameOrDotOrNothing) {
    const fs::path mod = prefix.modsHost() / "My Mod";
    fs::create_directories(mod / "backup");
    write(mod / "ModInfo.txt");
    TempPrefix::setHidden(write(mod / "Hidden.txt"));
    const std::string modText = std::string(TempPrefix::PellorDirectory) + "\\mods\\My Mod";
    struct Case {
        std::string path;
        const char* result;
    };
    const Case cases[] = {
        {modText + "\\", "."},          {modText + "\\Backup", "backup"},
        {modText + "\\BACKUP\\", "."},  {modText + "\\modinfo.TXT", "ModInfo.txt"},
        {modText + "\\Hidden.txt", ""}, {modText + "\\Missing\\", ""},
        {modText + "\\Missing", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files.folderTest(c.path), c.result) << c.path;
    }
    EXPECT_TRUE(files.isFolder(modText + "\\BACKUP"));
    EXPECT_FALSE(files.isFile(modText + "\\BACKUP"));
    EXPECT_TRUE(files.isFile(modText + "\\modinfo.txt"));
}

// A name in 8.3 form lists the entry Wine's FindFirstFileW gives for it:
// that spelling, else the first in Wine's order among the entries it names
// in other letter case or as their short name. So the folder test, and the
// start-up and game-dir that rely on it, find a game given by its short
// path, as install and check already did.
TEST_F(FileSystemServiceTest, AShortNameListsTheEntryWhoseShortNameItIs) {
    const std::string shortGame = "C:\\PROG~FBU\\ACTI~QHY\\STAR~42I";
    write(gameHost / "Armada2.exe");
    write(gameHost / "fdestroy_old.odf");
    const fs::path twins = prefix.driveC() / "Twins";
    fs::create_directories(twins / "Star Trek Armada II");
    fs::create_directories(twins / "Star Trek Armada 2 copy 45866");
    // A name of that very shape comes after "Star Trek Armada II" in Wine's
    // order, and wins only when spelt exactly.
    const fs::path shaped = prefix.driveC() / "Shaped";
    fs::create_directories(shaped / "Star Trek Armada II");
    write(shaped / "star~42i");
    struct Case {
        std::string path;
        const char* result;
    };
    const Case cases[] = {
        {shortGame, "Star Trek Armada II"},
        {"c:\\prog~fbu\\acti~qhy\\star~42i", "Star Trek Armada II"},
        {shortGame + "\\", "."},
        {shortGame + "\\" + wineShortName("fdestroy_old.odf"), "fdestroy_old.odf"},
        {shortGame + "\\ARMADA2.EXE", "Armada2.exe"},
        {shortGame + "\\STAR~42J", ""},
        {"C:\\Twins\\STAR~42I", "Star Trek Armada 2 copy 45866"},
        {"C:\\Shaped\\STAR~42I", "Star Trek Armada II"},
        {"C:\\Shaped\\star~42i", "star~42i"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files.folderTest(c.path), c.result) << c.path;
    }
    EXPECT_EQ(files.listNames(shortGame, ListMode::WithFolders), Names{"Star Trek Armada II"});
    EXPECT_TRUE(files.listNames(shortGame, ListMode::FilesOnly).empty());
    EXPECT_TRUE(files.isFolder(shortGame));
}

TEST_F(FileSystemServiceTest, MakeAndRemoveFolder) {
    ASSERT_TRUE(files.makeFolder(at("Backup")));
    EXPECT_TRUE(fs::is_directory(gameHost / "Backup"));

    const Status exists = files.makeFolder(at("BACKUP"));
    EXPECT_FALSE(exists);
    EXPECT_NE(exists.reason().find(at("BACKUP")), std::string::npos) << exists.reason();
    write(gameHost / "file.txt");
    EXPECT_FALSE(files.makeFolder(at("FILE.TXT")));
    EXPECT_FALSE(files.makeFolder(at("missing\\child")));
    EXPECT_FALSE(files.makeFolder(at("bad?name")));

    ASSERT_TRUE(files.makeFolder(at("backup\\odf\\")));
    EXPECT_TRUE(fs::is_directory(gameHost / "Backup" / "odf"));
    write(gameHost / "Backup" / "odf" / "keep.odf");
    EXPECT_FALSE(files.removeFolder(at("Backup\\odf")));
    EXPECT_TRUE(fs::exists(gameHost / "Backup" / "odf" / "keep.odf"));
    fs::remove(gameHost / "Backup" / "odf" / "keep.odf");
    EXPECT_TRUE(files.removeFolder(at("BACKUP\\ODF")));
    EXPECT_FALSE(fs::exists(gameHost / "Backup" / "odf"));
    EXPECT_FALSE(files.removeFolder(at("Backup\\odf")));
    EXPECT_FALSE(files.removeFolder(at("file.txt")));
}

TEST_F(FileSystemServiceTest, DeleteFilesTakesMatchingFilesButNoFoldersHiddenOrReadOnly) {
    const fs::path odf = gameHost / "odf";
    write(odf / "a.odf");
    write(odf / "B.ODF");
    write(odf / "keep.txt");
    fs::create_directories(odf / "dir.odf");
    TempPrefix::setHidden(write(odf / "hidden.odf"));
    TempPrefix::setReadOnly(write(odf / "locked.odf"));

    const Status status = files.deleteFiles(at("odf\\*.odf"));
    EXPECT_FALSE(status);
    EXPECT_NE(status.reason().find("locked.odf"), std::string::npos) << status.reason();
    EXPECT_EQ(hostEntries(odf), (Names{"dir.odf", "hidden.odf", "keep.txt", "locked.odf"}));

    EXPECT_FALSE(files.deleteFiles(at("odf\\*.bzn")));
    EXPECT_TRUE(files.deleteFiles(at("odf\\KEEP.TXT")));
    EXPECT_FALSE(fs::exists(odf / "keep.txt"));

    // A name without wildcards deletes the one entry Wine lists for it,
    // never its letter-case twin too.
    write(odf / "twin.txt");
    write(odf / "TWIN.TXT");
    EXPECT_TRUE(files.deleteFiles(at("odf\\twin.txt")));
    EXPECT_EQ(hostEntries(odf), (Names{"TWIN.TXT", "dir.odf", "hidden.odf", "locked.odf"}));
}

TEST_F(FileSystemServiceTest, CopyOverwritesKeepsMtimeAndLeavesNoTemporaryFile) {
    const fs::path source = write(prefix.modsHost() / "Mod" / "odf" / "fdestroy.odf", "new");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(source, old);
    const fs::path target = write(gameHost / "odf" / "FDestroy.odf", "old content");
    const std::string sourceText =
        std::string(TempPrefix::PellorDirectory) + "\\mods\\Mod\\odf\\fdestroy.odf";

    ASSERT_TRUE(files.copyFile(sourceText, at("odf\\fdestroy.odf")));
    EXPECT_EQ(hostEntries(gameHost / "odf"), Names{"FDestroy.odf"}); // stored name, no temp
    EXPECT_EQ(TempPrefix::readFile(target), "new");
    EXPECT_EQ(fs::last_write_time(target), old);

    ASSERT_TRUE(files.copyFile(sourceText, at("odf\\other.odf"), Durability::Synced));
    EXPECT_EQ(hostEntries(gameHost / "odf"), (Names{"FDestroy.odf", "other.odf"}));

    // A large file goes through the same path.
    const std::string big(3 * 1024 * 1024 + 17, 'x');
    write(source, big);
    ASSERT_TRUE(files.copyFile(sourceText, at("odf\\big.odf")));
    EXPECT_EQ(TempPrefix::readFile(gameHost / "odf" / "big.odf"), big);
}

TEST_F(FileSystemServiceTest, CopyFailuresLeaveTheTargetAsItWas) {
    const fs::path source = write(gameHost / "source.odf", "new");
    const fs::path locked = write(gameHost / "locked.odf", "old");
    TempPrefix::setReadOnly(locked);
    fs::create_directories(gameHost / "folder.odf");

    struct Case {
        std::string source;
        std::string target;
    };
    const Case cases[] = {
        {at("source.odf"), at("LOCKED.ODF")},       {at("missing.odf"), at("new.odf")},
        {at("source.odf"), at("missing\\new.odf")}, {at("source.odf"), at("folder.odf")},
        {at("folder.odf"), at("new.odf")},
    };
    for (const Case& c : cases) {
        const Status status = files.copyFile(c.source, c.target);
        EXPECT_FALSE(status) << c.target;
        EXPECT_TRUE(status.reason().find(c.source) != std::string::npos ||
                    status.reason().find(c.target) != std::string::npos)
            << status.reason();
    }
    EXPECT_EQ(TempPrefix::readFile(locked), "old");
    EXPECT_EQ(hostEntries(gameHost), (Names{"folder.odf", "locked.odf", "source.odf"}));
}

// The modes are Wine 8's after attrib -r: read and write for the owner,
// write wherever group or others may read, less the umask.
TEST_F(FileSystemServiceTest, ResetAttributesMakesAFileNormalAsWinesAttribDoes) {
    struct Case {
        unsigned umask;
        unsigned before;
        unsigned after;
    };
    const Case cases[] = {
        {022, 0444, 0644}, {022, 0440, 0640}, {022, 0400, 0600}, {022, 0000, 0600},
        {022, 0004, 0604}, {022, 0200, 0600}, {022, 0640, 0640}, {002, 0444, 0664},
        {077, 0444, 0644}, {000, 0444, 0666},
    };
    const mode_t umaskBefore = ::umask(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << ", " << c.before);
        ::umask(static_cast<mode_t>(c.umask));
        const fs::path file = write(gameHost / "locked.odf");
        ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.before)), 0);
        ASSERT_TRUE(files.resetAttributes(at("LOCKED.odf")));
        EXPECT_EQ(mode(file), c.after);
        fs::remove(file);
    }
    ::umask(022);
    const fs::path folder = gameHost / "Locked";
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_TRUE(files.resetAttributes(at("locked")));
    EXPECT_EQ(mode(folder), 0755u);
    ::umask(umaskBefore);

    const fs::path hidden = write(gameHost / "hidden.odf");
    TempPrefix::setDosAttributes(hidden, 0x2 | 0x4 | 0x20);
    const fs::path both = write(gameHost / "both.odf");
    TempPrefix::setDosAttributes(both, 0x2 | 0x4);
    // Nothing unhides a dot name under Wine, so nothing is written on one.
    const fs::path dotted = write(gameHost / ".dotted");
    ASSERT_TRUE(files.resetAttributes(at("hidden.odf")));
    ASSERT_TRUE(files.resetAttributes(at("both.odf")));
    ASSERT_TRUE(files.resetAttributes(at(".dotted")));
    EXPECT_EQ(files.listNames(at("*"), ListMode::FilesOnly), (Names{"both.odf", "hidden.odf"}));
    EXPECT_EQ(host::dosAttributes(hidden), 0x20u);
    EXPECT_EQ(host::dosAttributes(both), std::nullopt); // as attrib -h -s leaves it
    EXPECT_EQ(host::dosAttributes(dotted), std::nullopt);
    EXPECT_FALSE(files.resetAttributes(at("missing.odf")));
}

TEST_F(FileSystemServiceTest, RenameAllowsACaseChangeButNoOtherEntrysName) {
    write(gameHost / "readme.txt", "mine");
    write(gameHost / "other.txt", "other");
    fs::create_directories(gameHost / "Sub");

    ASSERT_TRUE(files.rename(at("readme.txt"), at("ReadMe.TXT")));
    EXPECT_EQ(hostEntries(gameHost), (Names{"ReadMe.TXT", "Sub", "other.txt"}));
    ASSERT_TRUE(files.rename(at("readme.txt"), at("ReadMe.TXT"))); // nothing to change

    const Status taken = files.rename(at("ReadMe.TXT"), at("OTHER.txt"));
    EXPECT_FALSE(taken);
    EXPECT_NE(taken.reason().find(at("OTHER.txt")), std::string::npos);
    EXPECT_EQ(TempPrefix::readFile(gameHost / "other.txt"), "other");
    EXPECT_FALSE(files.rename(at("sub"), at("other.txt")));
    EXPECT_FALSE(files.rename(at("missing.txt"), at("new.txt")));

    ASSERT_TRUE(files.rename(at("SUB"), at("sub")));
    ASSERT_TRUE(files.rename(at("readme.txt"), at("sub\\moved.txt")));
    EXPECT_EQ(TempPrefix::readFile(gameHost / "sub" / "moved.txt"), "mine");
}

TEST_F(FileSystemServiceTest, RenameRefusesTheTwinOfACaseOnlyPair) {
    write(gameHost / "a.txt", "lower");
    write(gameHost / "A.txt", "upper");
    EXPECT_FALSE(files.rename(at("a.txt"), at("A.txt")));
    EXPECT_EQ(TempPrefix::readFile(gameHost / "a.txt"), "lower");
    EXPECT_EQ(TempPrefix::readFile(gameHost / "A.txt"), "upper");
}

TEST_F(FileSystemServiceTest, DeleteFolderRemovesReadOnlyTreesAndNeverFollowsLinks) {
    const fs::path mod = prefix.modsHost() / "Old Mod";
    TempPrefix::setReadOnly(write(mod / "odf" / "ships" / "locked.odf"));
    TempPrefix::setHidden(write(mod / "hidden.txt"));
    fs::permissions(mod / "odf" / "ships", fs::perms::owner_read | fs::perms::owner_exec);
    const fs::path outside = prefix.path() / "outside";
    write(outside / "precious.txt", "keep");
    fs::create_directory_symlink(outside, mod / "link");
    const std::string modText = std::string(TempPrefix::PellorDirectory) + "\\mods\\old mod";

    const Status unforced = files.deleteFolder(modText, false);
    EXPECT_FALSE(unforced);
    EXPECT_NE(unforced.reason().find("locked.odf"), std::string::npos) << unforced.reason();
    EXPECT_TRUE(fs::exists(mod / "odf" / "ships" / "locked.odf"));

    ASSERT_TRUE(files.deleteFolder(modText, true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(mod)));
    EXPECT_EQ(TempPrefix::readFile(outside / "precious.txt"), "keep");

    // The path itself a link: the link goes, its target stays.
    fs::create_directory_symlink(outside, prefix.modsHost() / "Linked");
    ASSERT_TRUE(
        files.deleteFolder(std::string(TempPrefix::PellorDirectory) + "\\mods\\LINKED", true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(prefix.modsHost() / "Linked")));
    EXPECT_EQ(TempPrefix::readFile(outside / "precious.txt"), "keep");

    EXPECT_FALSE(files.deleteFolder(modText, true));
}

TEST_F(FileSystemServiceTest, FolderSizeCountsEveryFileBelowButNoLinkedOne) {
    write(gameHost / "a.bin", std::string(100, 'a'));
    TempPrefix::setHidden(write(gameHost / "hidden.bin", std::string(20, 'h')));
    TempPrefix::setReadOnly(write(gameHost / "odf" / "ships" / "b.odf", std::string(3, 'b')));
    const fs::path outside = write(prefix.path() / "outside" / "big.bin", std::string(5000, 'x'));
    fs::create_symlink(outside, gameHost / "link.bin");
    fs::create_directory_symlink(outside.parent_path(), gameHost / "odf" / "linkdir");

    EXPECT_EQ(files.folderSize(game), 123u);
    EXPECT_EQ(files.folderSize(at("ODF")), 3u);
    EXPECT_FALSE(files.folderSize(at("missing")));
    EXPECT_FALSE(files.folderSize(at("a.bin")));
}

TEST_F(FileSystemServiceTest, ShortPathUsesStoredNamesAndKeepsTheDrive) {
    fs::create_directories(gameHost / "My Documents");
    EXPECT_EQ(files.shortPath(game), "C:\\PROG~FBU\\ACTI~QHY\\STAR~42I");
    EXPECT_EQ(files.shortPath("c:\\program files\\ACTIVISION\\star trek armada ii\\"),
              "C:\\PROG~FBU\\ACTI~QHY\\STAR~42I");
    EXPECT_EQ(files.shortPath(at("my documents")), "C:\\PROG~FBU\\ACTI~QHY\\STAR~42I\\MY_D~D41");
    EXPECT_EQ(files.shortPath("C:\\"), "C:\\");
    EXPECT_FALSE(files.shortPath(at("missing")));
}

TEST_F(FileSystemServiceTest, ShortAndLongPathsOfAFolderGivenByItsShortPath) {
    fs::create_directories(prefix.driveC() / "Games" / "St.Trek Armada 2.0" / ".data");
    EXPECT_EQ(files.shortPath("C:\\Games\\St.Trek Armada 2.0\\.data"),
              "C:\\Games\\ST_T~ERO.0\\_DAT~OZU");
    EXPECT_EQ(files.longPath("c:\\GAMES\\ST_T~ERO.0\\_dat~ozu"),
              "C:\\Games\\St.Trek Armada 2.0\\.data");
    EXPECT_EQ(files.longPath("C:\\PROG~FBU\\ACTI~QHY\\STAR~42I"), game);
    EXPECT_FALSE(files.longPath("C:\\Games\\STTR~ERO.0"));
}

// The batch file changes into the game folder by its short path only when
// Wine's reading of that path leads back to it.
TEST_F(FileSystemServiceTest, LaunchBatchTakesTheShortPathOnlyWhenItLeadsBack) {
    const fs::path twin = prefix.driveC() / "Twin";
    fs::create_directories(twin / "Star Trek Armada II");
    fs::create_directories(twin / "Star Trek Armada 2 copy 45866");
    fs::path first;
    fs::path second;
    for (const auto& entry : fs::directory_iterator(twin)) {
        (first.empty() ? first : second) = entry.path();
    }
    auto text = [](const fs::path& folder) {
        return "C:\\Twin\\" + folder.filename().string();
    };
    const std::string shortForm = "@Echo Off\r\nCD C:\\PROG~FBU\\ACTI~QHY\\STAR~42I\r\n"
                                  "Armada2.exe\r\n";
    EXPECT_EQ(launchBatchText(files, game), shortForm);
    EXPECT_EQ(launchBatchText(files, "c:\\program files\\activision\\star trek armada ii"),
              shortForm);
    // Both twins are STAR~42I, which leads to the first in directory order.
    EXPECT_EQ(launchBatchText(files, text(first)),
              "@Echo Off\r\nCD C:\\Twin\\STAR~42I\r\nArmada2.exe\r\n");
    EXPECT_EQ(launchBatchText(files, text(second)),
              "@Echo Off\r\nCD /D \"" + text(second) + "\"\r\nArmada2.exe\r\n");
}

// The service answers misses from names it keeps up to date with its own
// changes.
TEST_F(FileSystemServiceTest, TheServiceSeesItsOwnChanges) {
    const fs::path source = write(gameHost / "source.odf", "new");
    fs::create_directories(gameHost / "odf");
    EXPECT_EQ(files.folderTest(at("odf\\fdestroy.odf")), "");
    ASSERT_TRUE(files.copyFile(at("source.odf"), at("odf\\FDestroy.odf")));
    EXPECT_EQ(files.folderTest(at("odf\\fdestroy.odf")), "FDestroy.odf");
    ASSERT_TRUE(files.rename(at("odf\\fdestroy.odf"), at("odf\\fdestroy.ODF")));
    ASSERT_TRUE(files.copyFile(at("source.odf"), at("ODF\\FDESTROY.odf")));
    EXPECT_EQ(hostEntries(gameHost / "odf"), Names{"fdestroy.ODF"});
    ASSERT_TRUE(files.deleteFiles(at("odf\\*")));
    ASSERT_TRUE(files.copyFile(at("source.odf"), at("odf\\Fdestroy.odf")));
    EXPECT_EQ(hostEntries(gameHost / "odf"), Names{"Fdestroy.odf"});
    ASSERT_TRUE(files.makeFolder(at("odf\\Ships")));
    ASSERT_TRUE(files.writeFileAtomic(at("odf\\SHIPS\\Ship.odf"), "x"));
    EXPECT_EQ(files.folderTest(at("odf\\ships\\ship.ODF")), "Ship.odf");
    ASSERT_TRUE(files.deleteFolder(at("odf\\ships"), true));
    ASSERT_TRUE(files.makeFolder(at("odf\\SHIPS")));
    ASSERT_TRUE(files.copyFile(at("source.odf"), at("odf\\ships\\ship.odf")));
    EXPECT_EQ(hostEntries(gameHost / "odf"), (Names{"Fdestroy.odf", "SHIPS"}));
    EXPECT_EQ(hostEntries(gameHost / "odf" / "SHIPS"), Names{"ship.odf"});
}

TEST_F(FileSystemServiceTest, WholeFilesAreReadAndReplacedAtomically) {
    ASSERT_TRUE(files.writeFileAtomic(at("Pellor Launch A2.bat"), "@echo off\\r\n"));
    EXPECT_EQ(files.readFile(at("pellor launch a2.BAT"), 100), "@echo off\\r\n");
    ASSERT_TRUE(files.writeFileAtomic(at("PELLOR LAUNCH A2.bat"), "v2", Durability::Synced));
    EXPECT_EQ(hostEntries(gameHost), Names{"Pellor Launch A2.bat"});
    EXPECT_EQ(TempPrefix::readFile(gameHost / "Pellor Launch A2.bat"), "v2");

    TempPrefix::setReadOnly(gameHost / "Pellor Launch A2.bat");
    EXPECT_FALSE(files.writeFileAtomic(at("Pellor Launch A2.bat"), "v3"));
    EXPECT_EQ(TempPrefix::readFile(gameHost / "Pellor Launch A2.bat"), "v2");
    EXPECT_FALSE(files.writeFileAtomic(at("missing\\x.txt"), "x"));

    std::string reason;
    EXPECT_FALSE(files.readFile(at("missing.txt"), 100, &reason));
    EXPECT_NE(reason.find(at("missing.txt")), std::string::npos) << reason;
}

// Only a regular file within the bound is read; anything else fails at once,
// never waiting on a FIFO nor reading a device or a huge file whole.
TEST_F(FileSystemServiceTest, ReadsOnlyARegularFileWithinItsBound) {
    write(gameHost / "ten.txt", "0123456789");
    EXPECT_EQ(files.readFile(at("TEN.txt"), 10), "0123456789");
    fs::create_symlink("ten.txt", gameHost / "link.txt");
    fs::create_directories(gameHost / "Folder");
    test::makeEndless(gameHost / "fifo.txt", test::EndlessKind::Fifo);
    test::makeEndless(gameHost / "zero.txt", test::EndlessKind::LinkToDevZero);
    test::makeEndless(gameHost / "sparse.txt", test::EndlessKind::Sparse);
    const struct {
        const char* name;
        std::uint64_t bound;
        const char* reason;
    } cases[] = {
        {"ten.txt", 9, "File too large"},
        {"sparse.txt", std::uint64_t{1} << 30, "File too large"},
        {"fifo.txt", 10, "Not a regular file"},
        {"zero.txt", 10, "Not a regular file"},
        {"link.txt", 10, "Not a regular file"},
        {"Folder", 10, "Is a directory"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(files.readFile(at(c.name), c.bound, &reason)) << c.name;
        EXPECT_EQ(reason, std::string(c.reason) + ": " + at(c.name));
    }
}

TEST_F(FileSystemServiceTest, ANulInAPathReachesNoFile) {
    // The host would stop reading the name at the NUL and act on the entry
    // before it.
    using namespace std::string_literals;
    write(gameHost / "data.txt", "keep");
    fs::create_directories(gameHost / "Empty");
    const std::string file = at("data.txt\0.new"s);
    const std::string folder = at("Empty\0\\x"s);

    EXPECT_FALSE(files.isFile(file));
    EXPECT_FALSE(files.readFile(file, 100));
    EXPECT_FALSE(files.writeFileAtomic(file, "lost"));
    EXPECT_FALSE(files.removeFolder(at("Empty\0"s)));
    EXPECT_FALSE(files.deleteFolder(folder, true));
    EXPECT_FALSE(files.rename(file, at("other.txt")));
    EXPECT_EQ(TempPrefix::readFile(gameHost / "data.txt"), "keep");
    EXPECT_TRUE(fs::is_directory(gameHost / "Empty"));
}

} // namespace
} // namespace pellor
