// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 host files on real folders: listings and their order, the
// file system's letter case and attributes, durable replacement, hard links,
// bounded reads and long paths.
#include "WindowsSupport.h"
#include "platform/HostFiles.h"
#include "platform/PathMapper.h"
#include "platform/ShortName.h"
#include "platform/win32/Win32Files.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <windows.h>

namespace pellor {
namespace {

namespace fs = std::filesystem;
using test::attributesOf;
using test::readFile;
using test::TempFolder;
using test::writeFile;

std::vector<std::string> names(const std::vector<host::HostEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        out.push_back(e.name);
    }
    return out;
}

bool holdsTemp(const fs::path& folder) {
    for (const auto& name : host::entries(host::Folder::open(folder))) {
        if (name.starts_with(host::TempPrefix)) {
            return true;
        }
    }
    return false;
}

TEST(HostFilesWin32, ListsVisibleEntriesInTheFileSystemsOrderAndSpelling) {
    TempFolder tmp;
    writeFile(tmp.path() / L"Beta.odf", "b");
    writeFile(tmp.path() / L"alpha.ODF", "a");
    writeFile(tmp.path() / L"Größe.txt", "u");
    fs::create_directory(tmp.path() / L"Sub");
    writeFile(tmp.path() / L"hidden.txt", "h");
    test::setAttributes(tmp.path() / L"hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    writeFile(tmp.path() / L"system.txt", "s");
    test::setAttributes(tmp.path() / L"system.txt", FILE_ATTRIBUTE_SYSTEM);
    // Pellor's own files: a dot name it writes and a temporary file.
    const host::Folder folder = host::Folder::open(tmp.path());
    ASSERT_EQ(host::writeFileAtomic(folder, ".pellor-added", "record", 0644, true), 0);
    std::string tempName;
    host::FileHandle temp;
    ASSERT_EQ(host::createTempFile(folder, 0644, tempName, temp), 0);

    int error = -1;
    const auto listed = host::visibleEntries(tmp.path(), &error);
    ASSERT_EQ(error, 0);
    // The order is the file system's own: what a plain directory listing gives.
    std::vector<std::string> expected;
    for (const auto& entry : fs::directory_iterator(tmp.path())) {
        const std::string name = win32::toUtf8(entry.path().filename().native());
        if (name == "Beta.odf" || name == "alpha.ODF" || name == "Größe.txt" || name == "Sub") {
            expected.push_back(name);
        }
    }
    EXPECT_EQ(names(listed), expected);
    ASSERT_EQ(listed.size(), 4u);
    for (const auto& e : listed) {
        EXPECT_EQ(e.isFolder, e.name == "Sub") << e.name;
    }
    // folderEntries gives the hidden ones too, and says which they are.
    std::vector<std::string> hidden;
    for (const auto& e : host::folderEntries(tmp.path())) {
        if (e.isHidden) {
            hidden.push_back(e.name);
        }
    }
    std::sort(hidden.begin(), hidden.end());
    EXPECT_EQ(hidden,
              (std::vector<std::string>{".pellor-added", tempName, "hidden.txt", "system.txt"}));
    // Every name is in entries(), the hidden ones too.
    auto all = host::entries(folder);
    std::sort(all.begin(), all.end());
    EXPECT_TRUE(std::binary_search(all.begin(), all.end(), ".pellor-added"));
    EXPECT_TRUE(std::binary_search(all.begin(), all.end(), tempName));
    EXPECT_TRUE(std::binary_search(all.begin(), all.end(), "hidden.txt"));
    EXPECT_EQ(all.size(), 8u);

    int missing = 0;
    EXPECT_TRUE(host::visibleEntries(tmp.path() / L"nothing", &missing).empty());
    EXPECT_EQ(missing, ENOENT);
}

TEST(HostFilesWin32, LetterCaseIsTheFileSystemsOwn) {
    TempFolder tmp;
    writeFile(tmp.path() / L"ReadMe.TXT", "text");
    const PathMapper mapper({});
    const auto host = mapper.toHost(tmp.text() + "\\readme.txt");
    ASSERT_TRUE(host);
    const auto info = host::fileInfo(*host);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isFile);
    EXPECT_EQ(info->size, 4u);
    EXPECT_EQ(names(host::visibleEntries(tmp.path())), std::vector<std::string>{"ReadMe.TXT"});
    // A second name in other letter case is the same file, not a new one.
    EXPECT_EQ(host::writeFileAtomic(*host, "changed", true, false), EEXIST);
    EXPECT_EQ(readFile(tmp.path() / L"ReadMe.TXT"), "text");
}

TEST(HostFilesWin32, HiddenSystemAndReadOnlyAreTheFileSystemsAttributes) {
    TempFolder tmp;
    const fs::path file = tmp.path() / L"fdestroy.odf";
    writeFile(file, "ship");
    struct Case {
        unsigned bits;
        bool hidden;
    };
    for (const Case c : {Case{host::DosHidden, true}, Case{host::DosSystem, true},
                         Case{host::DosHidden | host::DosSystem, true}, Case{0, false}}) {
        ASSERT_EQ(host::setDosAttributes(file, c.bits), 0);
        const auto bits = host::dosAttributes(file);
        ASSERT_TRUE(bits);
        EXPECT_EQ(*bits & (host::DosHidden | host::DosSystem), c.bits);
        EXPECT_EQ(host::isHiddenEntry(file, "fdestroy.odf"), c.hidden) << c.bits;
        EXPECT_EQ(host::visibleEntries(tmp.path()).empty(), c.hidden) << c.bits;
        // The same through an open file.
        host::Folder folder = host::Folder::open(tmp.path());
        host::SourceFile source;
        ASSERT_EQ(host::openSource(folder, "fdestroy.odf", source), 0);
        EXPECT_EQ(*host::dosAttributes(source.fd()) & (host::DosHidden | host::DosSystem), c.bits);
    }
    // A dot name with no attribute is a plain file on Windows (Wine hides
    // it by its own setting, and then says so with the attribute).
    const fs::path dot = tmp.path() / L".profile";
    writeFile(dot, "x");
    EXPECT_EQ(host::isHiddenEntry(dot, ".profile"),
              (attributesOf(dot) & FILE_ATTRIBUTE_HIDDEN) != 0);

    // Read-only: the attribute, shown as a mode without write bits; the
    // file cannot be deleted or replaced until its attributes are reset.
    test::setAttributes(file, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(host::isReadOnly(host::fileInfo(file)->mode));
    EXPECT_EQ(host::removeFile(file), EACCES);
    EXPECT_EQ(host::writeFileAtomic(file, "new", true), EACCES);
    EXPECT_EQ(readFile(file), "ship");
    EXPECT_FALSE(holdsTemp(tmp.path()));
    ASSERT_EQ(host::resetAttributes(file), 0);
    EXPECT_FALSE(host::isReadOnly(host::fileInfo(file)->mode));
    EXPECT_FALSE(host::isHiddenEntry(file, "fdestroy.odf"));
    EXPECT_EQ(host::removeFile(file), 0);
    EXPECT_FALSE(host::exists(file));
}

TEST(HostFilesWin32, ShortNamesComeFromTheFileSystem) {
    TempFolder tmp;
    const fs::path folder = tmp.path() / L"Star Trek Armada II";
    const fs::path file = folder / L"fdestroy long name.odf";
    writeFile(file, "ship");
    const auto shortFile = win32::shortPath(file);
    ASSERT_TRUE(shortFile);
    // The short path names the same file.
    EXPECT_EQ(readFile(*shortFile), "ship");
    const fs::path shortFolder = shortFile->parent_path().filename();
    const std::string shortName = win32::toUtf8(shortFile->filename().native());
    const bool volumeHasShortNames = shortName != "fdestroy long name.odf";
    if (volumeHasShortNames) {
        for (const std::string& part : {win32::toUtf8(shortFolder.native()), shortName}) {
            const std::size_t dot = part.find('.');
            EXPECT_LE(dot == std::string::npos ? part.size() : dot, 8u) << part;
            EXPECT_EQ(part.find(' '), std::string::npos) << part;
        }
    }
    // Under Wine the file system's short names are Wine's hash, which the
    // shared wineShortName computes for the Linux build's batch files.
    if (test::underWine()) {
        EXPECT_EQ(win32::toUtf8(shortFolder.native()), wineShortName("Star Trek Armada II"));
        EXPECT_EQ(shortName, wineShortName("fdestroy long name.odf"));
    }
    EXPECT_FALSE(win32::shortPath(folder / L"missing.odf"));
}

TEST(HostFilesWin32, DurableReplacementLeavesOldOrNewAndNoTemporaryFile) {
    TempFolder tmp;
    const fs::path target = tmp.path() / L"fdestroy.odf";
    writeFile(target, "old");
    test::setAttributes(target, FILE_ATTRIBUTE_HIDDEN);

    // Replacing keeps the target's attributes.
    ASSERT_EQ(host::writeFileAtomic(target, "new", true), 0);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_NE(attributesOf(target) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_FALSE(holdsTemp(tmp.path()));

    // A copy takes the source's bytes, time and attributes.
    const fs::path source = tmp.path() / L"mod.odf";
    writeFile(source, std::string(3 * 1024 * 1024 + 7, 'm'));
    const auto past = fs::last_write_time(source) - std::chrono::hours(24 * 400);
    fs::last_write_time(source, past);
    test::setAttributes(source, FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(host::copyFileAtomic(source, target, true), 0);
    EXPECT_EQ(readFile(target), readFile(source));
    EXPECT_EQ(fs::last_write_time(target), past);
    EXPECT_EQ(attributesOf(target) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<unsigned long>(FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(holdsTemp(tmp.path()));

    // A new target (the caller saw none) never replaces one that appeared.
    const fs::path appeared = tmp.path() / L"appeared.odf";
    writeFile(appeared, "theirs");
    EXPECT_EQ(host::copyFileAtomic(source, appeared, true, false), EEXIST);
    EXPECT_EQ(readFile(appeared), "theirs");
    EXPECT_FALSE(holdsTemp(tmp.path()));
    ASSERT_EQ(host::writeFileAtomic(tmp.path() / L"fresh.odf", "fresh", true, false), 0);
    EXPECT_EQ(readFile(tmp.path() / L"fresh.odf"), "fresh");

    // A copy to a missing folder fails and leaves nothing.
    EXPECT_EQ(host::copyFileAtomic(source, tmp.path() / L"none" / L"x.odf", true), ENOENT);

    // Renames over a file, and a failed one drops its source.
    const host::Folder folder = host::Folder::open(tmp.path());
    ASSERT_EQ(host::moveOver(folder, "fresh.odf", folder, "appeared.odf"), 0);
    EXPECT_EQ(readFile(appeared), "fresh");
    EXPECT_FALSE(host::exists(tmp.path() / L"fresh.odf"));
    writeFile(tmp.path() / L"drop.tmp", "x");
    EXPECT_NE(host::renameOrDrop(folder, "drop.tmp", folder, "none\\x.odf"), 0);
    EXPECT_FALSE(host::exists(tmp.path() / L"drop.tmp"));
    EXPECT_EQ(host::moveOver(folder, "missing", folder, "x"), ENOENT);

    // Temporary files a crash left are cleared, nothing else.
    std::string name;
    host::FileHandle temp;
    ASSERT_EQ(host::createTempFile(folder, 0644, name, temp), 0);
    ASSERT_EQ(host::writeAll(temp.get(), "half"), 0);
    ASSERT_EQ(temp.close(), 0);
    EXPECT_TRUE(holdsTemp(tmp.path()));
    host::removeTemps(folder);
    EXPECT_FALSE(holdsTemp(tmp.path()));
    EXPECT_TRUE(host::exists(appeared));
}

TEST(HostFilesWin32, SavedCopyIsAHardLinkWithNormalAttributes) {
    TempFolder tmp;
    writeFile(tmp.path() / L"game" / L"fdestroy.odf", "game's own");
    const fs::path gameFile = tmp.path() / L"game" / L"fdestroy.odf";
    test::setAttributes(gameFile, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    fs::create_directory(tmp.path() / L"Backup");
    const host::Folder game = host::Folder::open(tmp.path() / L"game");
    const host::Folder backup = host::Folder::open(tmp.path() / L"Backup");

    ASSERT_EQ(host::linkNormal(game, "fdestroy.odf", backup, "fdestroy.odf"), 0);
    EXPECT_TRUE(host::sameFile(game, "fdestroy.odf", backup, "fdestroy.odf"));
    EXPECT_EQ(readFile(tmp.path() / L"Backup" / L"fdestroy.odf"), "game's own");
    EXPECT_EQ(attributesOf(gameFile) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
    // Replacing the game file leaves the saved copy as it was.
    ASSERT_EQ(host::writeFileAtomic(gameFile, "mod's", true), 0);
    EXPECT_FALSE(host::sameFile(game, "fdestroy.odf", backup, "fdestroy.odf"));
    EXPECT_EQ(readFile(tmp.path() / L"Backup" / L"fdestroy.odf"), "game's own");

    EXPECT_EQ(host::linkNormal(game, "fdestroy.odf", backup, "fdestroy.odf"), EEXIST);
    EXPECT_EQ(host::linkNormal(game, "missing.odf", backup, "missing.odf"), ENOENT);
    fs::create_directory(tmp.path() / L"game" / L"odf");
    EXPECT_EQ(host::linkNormal(game, "odf", backup, "odf"), EINVAL);
}

// An install ended between linking a read-only game file into Backup and
// giving the saved copy normal attributes leaves a read-only second name:
// the uninstall drops it, and the game's file stays read-only.
TEST(HostFilesWin32, AReadOnlySecondNameGoesAndTheFileKeepsItsAttribute) {
    TempFolder tmp;
    const fs::path gameFile = tmp.path() / L"game" / L"fdestroy.odf";
    writeFile(gameFile, "game's own");
    fs::create_directory(tmp.path() / L"Backup");
    ASSERT_TRUE(CreateHardLinkW((tmp.path() / L"Backup" / L"fdestroy.odf").c_str(),
                                gameFile.c_str(), nullptr));
    test::setAttributes(gameFile, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    const host::Folder game = host::Folder::open(tmp.path() / L"game");
    const host::Folder backup = host::Folder::open(tmp.path() / L"Backup");
    ASSERT_NE(host::removeFile(backup, "fdestroy.odf"), 0) << "Windows deletes no read-only file";

    ASSERT_EQ(host::removeSecondName(backup, "fdestroy.odf", game, "fdestroy.odf"), 0);
    EXPECT_EQ(attributesOf(tmp.path() / L"Backup" / L"fdestroy.odf"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(readFile(gameFile), "game's own");
    EXPECT_EQ(attributesOf(gameFile) & FILE_ATTRIBUTE_READONLY, DWORD{FILE_ATTRIBUTE_READONLY});
}

TEST(HostFilesWin32, ReadsOnlyRegularFilesWithinTheirBound) {
    TempFolder tmp;
    writeFile(tmp.path() / L"ModInfo.txt", "Author=Me");
    struct Case {
        fs::path path;
        std::uint64_t bound;
        int error;
    };
    fs::create_directory(tmp.path() / L"folder");
    const Case cases[] = {
        {tmp.path() / L"ModInfo.txt", 9, 0},
        {tmp.path() / L"ModInfo.txt", 8, EFBIG},
        {tmp.path() / L"folder", 100, EISDIR},
        {tmp.path() / L"missing.txt", 100, ENOENT},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(host::readRegularFile(c.path, c.bound, out), c.error) << c.path.string();
        if (c.error == 0) {
            EXPECT_EQ(out, "Author=Me");
        }
    }
    // A device name in any folder is the device, never a file to read.
    std::string out;
    EXPECT_EQ(host::readRegularFile(tmp.path() / L"NUL", 100, out), EINVAL);
    EXPECT_EQ(host::readErrorText(EINVAL), "Not a regular file");
}

TEST(HostFilesWin32, RemovesTreesAndLeavesReadOnlyFilesWithoutForce) {
    TempFolder tmp;
    const fs::path tree = tmp.path() / L"Backup";
    writeFile(tree / L"odf" / L"ships" / L"a.odf", "a");
    writeFile(tree / L"keep.odf", "k");
    test::setAttributes(tree / L"keep.odf", FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(host::treeSize(tree), std::optional<std::uint64_t>(2));

    fs::path failed;
    EXPECT_EQ(host::removeTree(tree, false, &failed), EACCES);
    EXPECT_EQ(failed, tree / L"keep.odf");
    EXPECT_TRUE(host::exists(tree / L"keep.odf"));
    EXPECT_FALSE(host::exists(tree / L"odf"));
    EXPECT_EQ(host::removeTree(tree, true, nullptr), 0);
    EXPECT_FALSE(host::exists(tree));
}

TEST(HostFilesWin32, OpenFoldersRefuseWhatIsNoFolderAndClimbingOut) {
    TempFolder tmp;
    writeFile(tmp.path() / L"odf" / L"ships" / L"a.odf", "a");
    const host::Folder top = host::Folder::open(tmp.path());
    ASSERT_TRUE(top);
    int error = 0;
    const host::Folder ships = top.sub("odf\\ships", &error);
    ASSERT_TRUE(ships) << error;
    EXPECT_EQ(host::entries(ships), std::vector<std::string>{"a.odf"});
    EXPECT_FALSE(top.sub("odf\\..\\..", &error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_FALSE(host::Folder::open(tmp.path() / L"odf" / L"ships" / L"a.odf", true, &error));
    EXPECT_EQ(error, ENOTDIR);
    host::FileHandle unnamed;
    EXPECT_EQ(host::openUnnamed(top, 0644, unnamed), EOPNOTSUPP);
}

TEST(HostFilesWin32, PathsLongerThanMaxPathWork) {
    TempFolder tmp;
    const PathMapper mapper({});
    std::string text = tmp.text();
    for (int i = 0; i < 12; ++i) {
        text += "\\a folder with a long name " + std::to_string(i);
        const auto host = mapper.toHost(text);
        ASSERT_TRUE(host);
        ASSERT_EQ(host::makeFolder(*host), 0) << text;
    }
    text += "\\fdestroy.odf";
    ASSERT_GT(text.size(), 300u);
    const auto host = mapper.toHost(text);
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->native().starts_with(L"\\\\?\\"));
    ASSERT_EQ(host::writeFileAtomic(*host, "deep", true, false), 0);
    std::string out;
    EXPECT_EQ(host::readRegularFile(*host, 100, out), 0);
    EXPECT_EQ(out, "deep");
    EXPECT_EQ(mapper.toWindows(*host), text);
}

TEST(PathMapperWin32, ReadsAbsoluteTextsAsWin32Does) {
    const PathMapper mapper({});
    struct Case {
        std::string text;
        std::optional<std::string> host; // and back as text
    };
    const Case cases[] = {
        {"C:\\Program Files\\Activision\\Pellor", "C:\\Program Files\\Activision\\Pellor"},
        {"c:/Games/Armada II/odf", "c:\\Games\\Armada II\\odf"},
        {"C:", "C:\\"},
        {"\\\\server\\share\\mods", "\\\\server\\share\\mods"},
        {"C:\\Games\\..\\Mods\\.\\x", "C:\\Mods\\x"},
        // A component's trailing dot and the end's dots and blanks go.
        {"C:\\Games\\Armada.\\odf. .", "C:\\Games\\Armada\\odf"},
        // The literal form is taken as written; the device form of a drive
        // path is that path.
        {"\\\\?\\C:\\Games\\odf.", "\\\\?\\C:\\Games\\odf."},
        {"\\\\?\\C:\\a\\..", std::nullopt},
        {"\\\\.\\C:\\Games", "C:\\Games"},
        {"Games\\relative", std::nullopt},
        {"\\rooted", std::nullopt},
        {std::string("C:\\a\0b", 6), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto host = mapper.toHost(c.text);
        ASSERT_EQ(host.has_value(), c.host.has_value()) << c.text;
        if (host) {
            EXPECT_EQ(win32::toUtf8(host->native()), *c.host) << c.text;
            // Back as a player reads it: the drive letter in upper case.
            std::string expected = win32::toUtf8(win32::withoutLongPrefix(win32::toWide(*c.host)));
            if (const char drive = PathMapper::driveLetter(expected); drive != 0) {
                expected[0] = drive;
            }
            EXPECT_EQ(mapper.toWindows(*host), expected);
        }
    }
    EXPECT_EQ(PathMapper::driveLetter("d:\\x"), 'D');
    EXPECT_TRUE(mapper.drives().contains('C'));
    EXPECT_FALSE(mapper.toWindows(fs::path(L"relative\\x")));
}

TEST(HostFilesWin32, ListsAnOpenFolderAndReadsItsEntriesOwnAttributes) {
    TempFolder tmp;
    writeFile(tmp.path() / L"odf" / L"a.odf", "a");
    writeFile(tmp.path() / L".hidden", "h");
    test::setAttributes(tmp.path() / L".hidden", FILE_ATTRIBUTE_HIDDEN);
    const host::Folder folder = host::Folder::open(tmp.path());
    std::vector<host::ListedEntry> listed;
    ASSERT_EQ(host::listEntries(folder, listed), 0);
    std::vector<std::string> got;
    for (const auto& e : listed) {
        got.push_back(e.name + (e.isFolder ? "/" : "") + (e.isLink ? "@" : ""));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{".hidden", "odf/"}));
    EXPECT_TRUE(host::isHiddenEntry(folder, ".hidden"));
    EXPECT_FALSE(host::isHiddenEntry(folder, "odf"));
    EXPECT_EQ(*host::dosAttributes(folder, ".hidden") & host::DosHidden, host::DosHidden);
    EXPECT_FALSE(host::dosAttributes(folder, "missing"));
}

} // namespace
} // namespace pellor
