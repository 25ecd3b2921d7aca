// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ArchiveImport.h"

#include "core/FileSystemService.h"
#include "core/ModEngine.h"
#include "platform/Libarchive.h"
#include "support/FifoFeeder.h"
#include "support/RunProcess.h"
#include "support/TempPrefix.h"
#include "support/ZipFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using pellor::test::runProcess;
using pellor::test::TempPrefix;

namespace pellor {
namespace {

// Every file and folder below a folder, as "a/b" texts ("/" ending a folder).
std::set<std::string> tree(const fs::path& root) {
    // A sorted set makes comparisons independent of the order in which the file system lists
    // entries. Folders are listed in their own right, so a test also notices an empty folder that
    // should not be there.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // fs::relative resolves symbolic links first, so a link would be listed under its target's
        // path instead of its own. Remove links from a folder before comparing its tree. The "/"
        // keeps a folder apart from a file of the same name.
        names.insert(fs::relative(entry.path(), root).generic_string() +
                     (entry.is_directory() ? "/" : ""));
    }
    return names;
}

// Googletest builds a new fixture for each test, so every test starts with its own prefix and an
// empty mods folder. Archives are built in m_archives, imported with add() and judged by what then
// lies in the mods folder.
class ArchiveImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mods folder has to exist before the checks run: fs::directory_iterator and
        // fs::is_empty throw on a missing path.
        fs::create_directories(m_prefix.modsHost());
        // Kept apart from the mods folder, so that archives and the files they are built from
        // never count as imported.
        m_archives = m_prefix.path() / "downloads";
        fs::create_directories(m_archives);
    }

    // Runs Python with `out` bound to the archive's path; the tests make
    // their archives with its zipfile and tarfile modules.
    fs::path make(const std::string& file, const std::string& script) {
        const fs::path out = m_archives / file;
        // With "python3 -c code path", sys.argv[0] is "-c" and sys.argv[1] is the path. Passing
        // the path as an argument spares it any quoting inside the script.
        const std::string code = "import zipfile, tarfile, io, sys\nout = sys.argv[1]\n" + script;
        const auto r = runProcess("/usr/bin/env", {"python3", "-c", code, out.string()});
        // ASSERT_ macros need a function that returns void, so this one can only use EXPECT_.
        // After a failed script the test goes on and will usually fail again at the import.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return out;
    }

    // A zip of the given names (a name ending in "/" is a folder).
    fs::path zip(const std::string& file, const std::vector<std::string>& names) {
        // Each name goes into a single-quoted Python literal without escaping, so names given here
        // must hold no quote or backslash. Every file contains "data of " and its full name in the
        // archive, which lets a test tell which entry a file on disk came from.
        std::string list;
        for (const std::string& n : names) {
            list += "'" + n + "',";
        }
        return make(file, "with zipfile.ZipFile(out, 'w') as z:\n"
                          "    for n in [" +
                              list +
                              "]:\n"
                              "        z.writestr(n, '' if n.endswith('/') else 'data of ' + n)\n");
    }

    // Without a name the import chooses one itself, from the wrapper folder or the archive's file
    // name. The result is returned unchecked, as many tests expect a refusal.
    ArchiveImport add(const fs::path& archive, std::string_view name = {}) {
        return addModFromArchive(m_fs, host::openWithLibarchive, TempPrefix::PellorDirectory,
                                 archive, name);
    }

    // Nothing hidden stays behind in the mods folder.
    void expectNoLeftovers() {
        // Only the top level is looked at, since a leftover working folder would lie beside the
        // mods and not inside one.
        for (const auto& entry : fs::directory_iterator(m_prefix.modsHost())) {
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path().filename();
        }
    }

    // Must stay declared ahead of m_fs: members are initialised in the order of declaration, and
    // m_fs is built from this prefix's path.
    TempPrefix m_prefix;
    FileSystemService m_fs{PathMapper(m_prefix.path())};
    fs::path m_archives;
};

TEST_F(ArchiveImportTest, FindsTheModsRootAndKeepsWhatLiesOutsideIt) {
    struct Case {
        const char* label;
        std::vector<std::string> names;
        std::string modName;
        std::set<std::string> files;
        // The wrapper folders taken off, outermost first, each as its full path in the archive:
        // "Download", then "Download/Nested Fleet".
        std::vector<std::string> stripped;
        // What lay beside the root, as archive paths. A folder stands for all it holds: "Docs" is
        // reported, not "Docs/guide.txt".
        std::vector<std::string> outside;
        bool noKnownFolder;
    };
    const std::vector<Case> cases = {
        {"plain",
         {"odf/ships/fdestroy.odf", "ModInfo.txt"},
         "plain",
         {"odf/", "odf/ships/", "odf/ships/fdestroy.odf", "ModInfo.txt"},
         {},
         {},
         false},
        {"one wrapper",
         {"My Mod v1.2/ODF/a.odf", "My Mod v1.2/textures/t.tga"},
         "My Mod v1.2",
         {"ODF/", "ODF/a.odf", "textures/", "textures/t.tga"},
         {"My Mod v1.2"},
         {},
         false},
        // The wrapper nearest the root names the mod.
        {"two wrappers",
         {"Download/Nested Fleet/odf/a.odf", "Download/readme.txt"},
         "Nested Fleet",
         {"odf/", "odf/a.odf", "readme.txt"},
         {"Download", "Download/Nested Fleet"},
         {"Download/readme.txt"},
         false},
        {"root file only",
         {"Wrap/ModPic.bmp", "Docs/guide.txt"},
         "Wrap",
         {"ModPic.bmp", "Docs/", "Docs/guide.txt"},
         {"Wrap"},
         {"Docs"},
         false},
        {"no known folder",
         {"stuff/things/x.txt"},
         "no known folder",
         {"stuff/", "stuff/things/", "stuff/things/x.txt"},
         {},
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The label doubles as the file name, and two cases rely on it: with no wrapper to name
        // the mod, "plain.zip" becomes "plain" and "no known folder.zip" becomes "no known
        // folder".
        const ArchiveImport r = add(zip(std::string(c.label) + ".zip", c.names));
        ASSERT_TRUE(r.ok) << r.failure;
        EXPECT_EQ(r.modName, c.modName);
        EXPECT_EQ(tree(m_prefix.modsHost() / c.modName), c.files);
        EXPECT_EQ(r.stripped, c.stripped);
        EXPECT_EQ(r.outsideRoot, c.outside);
        EXPECT_EQ(r.noKnownFolder, c.noKnownFolder);
        // Notes are due exactly when a wrapper was stripped or no known folder was found. The
        // files outside the root need no term of their own, because the cases that have some also
        // strip a wrapper.
        EXPECT_EQ(importNotes(r).empty(), c.stripped.empty() && !c.noKnownFolder);
        expectNoLeftovers();
    }
    // The wrappers are gone from the path on disk, but the content still carries the entry's full
    // name, which shows that the right entry was written there.
    EXPECT_EQ(TempPrefix::readFile(m_prefix.modsHost() / "Nested Fleet" / "odf" / "a.odf"),
              "data of Download/Nested Fleet/odf/a.odf");
}

TEST_F(ArchiveImportTest, NamesThatDifferOnlyInLetterCaseAreOneFolderAndOneFile) {
    const ArchiveImport r = add(zip("case.zip", {"ODF/a.odf", "odf/b.odf", "Odf/A.odf"}));
    ASSERT_TRUE(r.ok) << r.failure;
    // The first spelling met wins for folder and file alike: "ODF" comes from the first entry and
    // takes in b.odf from "odf", and "Odf/A.odf" makes no second file beside a.odf.
    EXPECT_EQ(tree(m_prefix.modsHost() / "case"),
              (std::set<std::string>{"ODF/", "ODF/a.odf", "ODF/b.odf"}));
    // The last content wins: the third entry overwrites the first one's data while the file keeps
    // the name a.odf.
    EXPECT_EQ(TempPrefix::readFile(m_prefix.modsHost() / "case" / "ODF" / "a.odf"),
              "data of Odf/A.odf");
}

TEST_F(ArchiveImportTest, ReadsTheFormatByContentNotByExtension) {
    // This runs in the same script as make()'s header, so it can use `out`. Each archive has its
    // own name and thus its own ".src" folder, which matters because os.makedirs fails on one that
    // exists.
    const std::string files = "import os\n"
                              "src = out + '.src'\n"
                              "os.makedirs(src + '/odf')\n"
                              "open(src + '/odf/a.odf', 'w').write('ship')\n";
    std::vector<std::pair<std::string, fs::path>> archives;
    for (const char* mode : {"gz", "bz2", "xz"}) {
        archives.emplace_back(mode, make(std::string("tar-") + mode + ".bin",
                                         files + "with tarfile.open(out, 'w:" + mode +
                                             "') as t:\n    t.add(src + '/odf', 'odf')\n"));
    }
    // The opposite mismatch: a zip whose extension claims a compressed tar.
    archives.emplace_back("zip", zip("zip.tar.gz", {"odf/a.odf"}));
    // Debian's 7zip names its program 7zz, p7zip-full 7z.
    for (const char* sevenZip : {"7zz", "7z"}) {
        // The "i" command only prints information, which makes it a harmless probe. env exits with
        // a nonzero code when it cannot find the program.
        if (runProcess("/usr/bin/env", {sevenZip, "i"}).exitCode != 0) {
            continue;
        }
        const fs::path src = m_archives / "seven";
        TempPrefix::writeFile(src / "odf" / "a.odf", "ship");
        const fs::path out = m_archives / "seven.7z";
        const auto r = runProcess("/usr/bin/env",
                                  {sevenZip, "a", "-bd", out.string(), (src / "odf").string()});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        archives.emplace_back("7z", out);
        // One 7z archive is enough. A second program would write to the same seven.7z.
        break;
    }
    // The 7z archive is added last, so back() shows whether one was made. A missing program fails
    // the test instead of quietly dropping the format.
    ASSERT_EQ(archives.back().first, "7z") << "neither 7zz nor 7z is installed";
    for (const auto& [label, archive] : archives) {
        SCOPED_TRACE(label);
        // A name of its own for each archive keeps the imports from colliding and the expected
        // path independent of names like "tar-gz.bin".
        const ArchiveImport r = add(archive, "from " + label);
        ASSERT_TRUE(r.ok) << r.failure;
        // Only the file's presence is checked, as its text differs between the ways the archives
        // are made.
        EXPECT_TRUE(fs::is_regular_file(m_prefix.modsHost() / ("from " + label) / "odf" / "a.odf"));
    }
}

TEST_F(ArchiveImportTest, DecodesZipNamesInTheCodePageTheyWereMadeIn) {
    // Python flags every name that is not ASCII as UTF-8; a name without the
    // flag is made by writing a placeholder and putting the stored bytes in
    // its place. Each archive also holds a flagged UTF-8 name.
    const struct {
        const char* label;
        // The doubled backslashes leave the escapes for Python to read. The same byte can mean
        // different letters: 0xe1 is "ß" in code page 437 but "á" in 1252, so the import has to
        // choose a code page to get the names in `shown`.
        const char* stored; // Python bytes literal of the flagless name
        const char* shown;
    } cases[] = {
        {"cp437", "Caf\\x82 \\x81ber", "Café über"},
        {"cp437 sharp s", "Stra\\xe1e", "Straße"},
        {"cp1252", "Caf\\xe9 \\xfcber", "Café über"},
        {"cp1252 capitals", "\\xc4RA \\xdf", "ÄRA ß"},
        {"cp1252 beside a cp437 byte", "Caf\\xe9 d\\xe9j\\xe0 \\x92", "Café déjà ’"},
        {"UTF-8 without the flag", "Caf\\xc3\\xa9", "Café"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The entries lie under odf/ at the archive's top, so the mod is named after the file:
        // names0, names1 and so on.
        const std::string stem = "names" + std::to_string(n++);
        // The run of Q is exactly as long as the stored bytes, so lengths and offsets in the zip
        // stay right after the swap, which changes the name in both the local header and the
        // central directory. Being plain ASCII, the placeholder gets no UTF-8 flag. The flagged
        // name holds "ā", which neither code page 437 nor 1252 has, so it survives only when read
        // as UTF-8.
        const fs::path archive =
            make(stem + ".zip", std::string("stored = b'") + c.stored +
                                    "'\n"
                                    "b = io.BytesIO()\n"
                                    "with zipfile.ZipFile(b, 'w') as z:\n"
                                    "    z.writestr('odf/' + 'Q' * len(stored) + '.odf', 'x')\n"
                                    "    z.writestr('odf/Stra\\u00dfe\\u0101.odf', 'y')\n"
                                    "open(out, 'wb').write(b.getvalue()"
                                    ".replace(b'Q' * len(stored), stored))\n");
        const ArchiveImport r = add(archive);
        ASSERT_TRUE(r.ok) << r.failure;
        // front() is safe on an empty list here, because googletest evaluates the message only
        // when the check fails, and then the list has an entry.
        EXPECT_TRUE(r.leftOut.empty()) << r.leftOut.front();
        EXPECT_EQ(tree(m_prefix.modsHost() / stem),
                  (std::set<std::string>{"odf/", "odf/" + std::string(c.shown) + ".odf",
                                         "odf/Straßeā.odf"}));
    }
}

TEST_F(ArchiveImportTest, LeavesOutEveryEntryThatCouldWriteOutsideTheModOrIsNoFile) {
    // A tar can carry links, devices and FIFOs beside files, and TarInfo takes the names as given.
    // Only regular entries get data. Four backslashes in the C++ text become one in the stored
    // name, so that entry climbs out of the folder only for a reader that takes "\" as a
    // separator.
    const fs::path archive =
        make("bad.tar", "with tarfile.open(out, 'w') as t:\n"
                        "    def add(name, kind=tarfile.REGTYPE, link=''):\n"
                        "        i = tarfile.TarInfo(name); i.type = kind; i.linkname = link\n"
                        "        data = b'' if kind != tarfile.REGTYPE else b'bad'\n"
                        "        i.size = len(data); t.addfile(i, io.BytesIO(data))\n"
                        "    add('odf/good.odf')\n"
                        "    add('/absolute.odf')\n"
                        "    add('C:/drive.odf')\n"
                        "    add('odf/../../up.odf')\n"
                        "    add('odf\\\\..\\\\..\\\\back.odf')\n"
                        "    add('odf/sym.odf', tarfile.SYMTYPE, '../../outside')\n"
                        "    add('odf/hard.odf', tarfile.LNKTYPE, 'odf/good.odf')\n"
                        "    add('odf/dev', tarfile.CHRTYPE)\n"
                        "    add('odf/fifo', tarfile.FIFOTYPE)\n"
                        "    add('Backup/odf/old.odf')\n");
    const ArchiveImport r = add(archive);
    ASSERT_TRUE(r.ok) << r.failure;
    // The hard link is left out even though its target lies inside the mod. No empty folder
    // remains for the Backup either.
    EXPECT_EQ(tree(m_prefix.modsHost() / "bad"), (std::set<std::string>{"odf/", "odf/good.odf"}));
    const std::vector<std::string> expected = {
        "/absolute.odf: absolute path",
        "C:/drive.odf: drive letter",
        "odf/../../up.odf: \"..\" in its path",
        "odf\\..\\..\\back.odf: \"..\" in its path",
        "odf/sym.odf: symbolic link",
        "odf/hard.odf: hard link",
        "odf/dev: device",
        "odf/fifo: FIFO",
        "Backup: a downloaded Backup is never taken for an install",
    };
    // Order counts: one line for each refused entry, in the archive's order. For the Backup the
    // line names the folder and not the file in it.
    EXPECT_EQ(r.leftOut, expected);
    // Nothing is stripped in this archive, so the notes consist of the left-out entries alone.
    EXPECT_EQ(importNotes(r).size(), expected.size());
    // "odf/../../up.odf" climbs two levels after going down one. Unpacked in a folder directly
    // below mods it would land at mods/up.odf, the next check. This one covers a level further up.
    EXPECT_FALSE(fs::exists(m_prefix.modsHost().parent_path() / "up.odf"));
    EXPECT_FALSE(fs::exists(m_prefix.modsHost() / "up.odf"));
    expectNoLeftovers();
}

// A name Windows keeps for a device, in any letter case and with any
// extension, or one whose trailing dots and blanks Windows would drop, is
// not the file the archive meant to the game: left out wherever it lies, a
// folder so named once, and named in the notes.
TEST_F(ArchiveImportTest, LeavesOutNamesWindowsReserves) {
    // When both rules apply, the trailing dots or blanks are what is reported: "Aux." and
    // "prn.ODF.." get the second text. "Con .odf" ends in neither, so it counts as a device, its
    // blank before the extension ignored.
    const std::string device = ": Windows keeps that name for a device";
    const std::string trailing = ": Windows drops the dots and blanks it ends in";
    const fs::path archive = m_archives / "reserved.zip";
    const std::string error = test::writeZip(archive, {{"Mod/odf/a.odf", "a"},
                                                       {"Mod/odf/CON", "b"},
                                                       {"Mod/odf/NUL.txt", "c"},
                                                       {"Mod/odf/Con .odf", "d"},
                                                       {"Mod/odf/lpt1.odf", "e"},
                                                       {"Mod/odf/ships/b.odf.", "f"},
                                                       {"Mod/odf/ships/c.odf ", "g"},
                                                       {"Mod/com1/x.odf", "h"},
                                                       {"Mod/com1/y.odf", "i"},
                                                       {"Mod/Aux./z.odf", "j"},
                                                       {"Mod/prn.ODF..", "k"},
                                                       // Near misses are ordinary names.
                                                       {"Mod/odf/COM0.odf", "l"},
                                                       {"Mod/odf/Console.odf", "m"},
                                                       {"Mod/odf/a.b.odf", "n"}});
    ASSERT_TRUE(error.empty()) << error;
    const ArchiveImport r = add(archive);
    ASSERT_TRUE(r.ok) << r.failure;
    // The reserved names do not disturb the search for the root: the wrapper is still found and
    // names the mod.
    EXPECT_EQ(r.modName, "Mod");
    // There is no "odf/ships/": both files in it are left out, and a folder is not made for
    // nothing.
    EXPECT_EQ(tree(m_prefix.modsHost() / "Mod"),
              (std::set<std::string>{"odf/", "odf/a.odf", "odf/COM0.odf", "odf/Console.odf",
                                     "odf/a.b.odf"}));
    // In the zip's order, which is the names' own.
    const std::vector<std::string> expected = {
        "Mod/Aux." + trailing,
        "Mod/com1" + device,
        "Mod/odf/CON" + device,
        "Mod/odf/Con .odf" + device,
        "Mod/odf/NUL.txt" + device,
        "Mod/odf/lpt1.odf" + device,
        "Mod/odf/ships/b.odf." + trailing,
        "Mod/odf/ships/c.odf " + trailing,
        "Mod/prn.ODF.." + trailing,
    };
    // "Mod/com1" appears once although two files lie in it. Capitals sort ahead of small letters,
    // so "Mod/Aux." comes first although it was written further down in the list above.
    EXPECT_EQ(r.leftOut, expected);
    const std::vector<std::string> notes = importNotes(r);
    // A note is the left-out text between "Left out " and a full stop.
    EXPECT_NE(std::find(notes.begin(), notes.end(),
                        "Left out Mod/odf/CON: Windows keeps that name for a device."),
              notes.end());
    expectNoLeftovers();
}

// A name Windows makes as "Backup" (in any letter case, less its trailing
// dots and blanks), or one of Pellor's own hidden names.
bool isOwnName(std::string name) {
    // The parameter is a copy, so the caller's text stays as it was. The cast to unsigned char
    // matters: std::tolower is undefined for a negative char, which bytes of a UTF-8 name can be.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // For "backup ." the last character that is neither dot nor blank is at index 5, so the first
    // six are kept: "backup". For a name with no other character find_last_not_of gives npos, and
    // npos + 1 wraps to 0, which leaves an empty text that matches nothing.
    const std::string trimmed = name.substr(0, name.find_last_not_of(". ") + 1);
    return trimmed == "backup" || name.starts_with(".pellor-");
}

// A download that brings a Backup (with an install record that names the
// game's own files) or a name Pellor keeps for itself, wherever it lies, adds
// a mod without it: not installed, its root and name found as if it were not
// there, and the notes name what was left out.
TEST_F(ArchiveImportTest, NeverBringsABackupOrANameOfPellorsOwn) {
    const std::string record = "Pellor added files 1\nArmada2.exe\nsave\\game.sav\n";
    const std::string backupNote = ": a downloaded Backup is never taken for an install";
    const std::string ownNote = ": Pellor keeps that name for itself";
    struct Case {
        const char* label;
        // A map sorts by byte value, so the order in the zip is not the order written below: "."
        // comes ahead of letters and capitals ahead of small letters. The cases named for what
        // comes before or after the root depend on this.
        std::map<std::string, std::string> entries; // zipped in this order
        std::string modName;
        std::set<std::string> files;
        std::vector<std::string> stripped;
        std::vector<std::string> leftOut;
    };
    // Where spellings differ only in letter case, one note stands for all: "BACKUP" also covers
    // the file "backup". "Backup." and "BackUp ." differ in more than case and get a note each.
    // The names are caught at any depth, as "Cool Mod/odf/Backup" shows.
    const std::vector<Case> cases = {
        {"beside the root",
         {{"Cool Mod/odf/a.odf", "a"}, {"Backup/.pellor-added", record}},
         "Cool Mod",
         {"odf/", "odf/a.odf"},
         {"Cool Mod"},
         {"Backup" + backupNote}},
        {"beside the root in a wrapper",
         {{"Wrapper/Cool Mod/odf/a.odf", "a"},
          {"Wrapper/Backup/.pellor-added", record},
          {"Wrapper/Backup/odf/a.odf", "old"}},
         "Cool Mod",
         {"odf/", "odf/a.odf"},
         {"Wrapper", "Wrapper/Cool Mod"},
         {"Wrapper/Backup" + backupNote}},
        {"other case, after the root",
         {{"Armada Mod/odf/a.odf", "a"}, {"BACKUP/odf/a.odf", "old"}, {"backup", "x"}},
         "Armada Mod",
         {"odf/", "odf/a.odf"},
         {"Armada Mod"},
         {"BACKUP" + backupNote}},
        {"game files ahead of the root",
         {{"Backup/odf/a.odf", "old"}, {"Backup/ModInfo.txt", "i"}, {"Cool Mod/odf/a.odf", "a"}},
         "Cool Mod",
         {"odf/", "odf/a.odf"},
         {"Cool Mod"},
         {"Backup" + backupNote}},
        {"inside the root",
         {{"Cool Mod/odf/a.odf", "a"},
          {"Cool Mod/backup/.pellor-added", record},
          {"Cool Mod/odf/Backup/b.odf", "b"}},
         "Cool Mod",
         {"odf/", "odf/a.odf"},
         {"Cool Mod"},
         {"Cool Mod/backup" + backupNote, "Cool Mod/odf/Backup" + backupNote}},
        {"dots and blanks Windows drops",
         {{"odf/a.odf", "a"}, {"Backup./.pellor-added", record}, {"BackUp .", "x"}},
         "dots and blanks Windows drops",
         {"odf/", "odf/a.odf"},
         {},
         {"BackUp ." + backupNote, "Backup." + backupNote}},
        {"names of Pellor's own",
         {{"Cool Mod/odf/a.odf", "a"},
          {"Cool Mod/.Pellor-Backup-new/.pellor-added", record},
          {"Cool Mod/.pellor-order", "7\n"},
          {"Cool Mod/odf/.PELLOR-tmp-1", "t"},
          {".pellor-added", record}},
         "Cool Mod",
         {"odf/", "odf/a.odf"},
         {"Cool Mod"},
         {".pellor-added" + ownNote, "Cool Mod/.Pellor-Backup-new" + ownNote,
          "Cool Mod/.pellor-order" + ownNote, "Cool Mod/odf/.PELLOR-tmp-1" + ownNote}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path archive = m_archives / (std::string(c.label) + ".zip");
        const std::string error = test::writeZip(archive, c.entries);
        ASSERT_TRUE(error.empty()) << error;
        const ArchiveImport r = add(archive);
        ASSERT_TRUE(r.ok) << r.failure;
        // An ASSERT, because the lines below look into the folder of that name, and tree() throws
        // when it does not exist.
        ASSERT_EQ(r.modName, c.modName);
        const std::set<std::string> files = tree(m_prefix.modsHost() / c.modName);
        EXPECT_EQ(files, c.files);
        for (const std::string& file : files) {
            // A folder's text ends in "/", which gives the path an empty last part. isOwnName() is
            // false for it, so it does no harm.
            for (const fs::path& part : fs::path(file)) {
                EXPECT_FALSE(isOwnName(part.string())) << file;
            }
        }
        // The record an archive brings must not make the new mod count as installed, nor as having
        // a backup.
        EXPECT_FALSE(
            isInstalled(m_fs, TempPrefix::PellorDirectory, TempPrefix::GameDirectory, c.modName));
        EXPECT_EQ(
            backupKind(m_fs, TempPrefix::GameDirectory, TempPrefix::PellorDirectory, c.modName),
            BackupKind::None);
        EXPECT_EQ(r.stripped, c.stripped);
        // A Backup beside the root is reported in leftOut only and not also as something outside
        // the root.
        EXPECT_TRUE(r.outsideRoot.empty()) << r.outsideRoot.front();
        EXPECT_FALSE(r.noKnownFolder);
        EXPECT_EQ(r.leftOut, c.leftOut);
        const std::vector<std::string> notes = importNotes(r);
        for (const std::string& left : c.leftOut) {
            EXPECT_NE(std::find(notes.begin(), notes.end(), "Left out " + left + "."), notes.end())
                << left;
        }
        expectNoLeftovers();
        // Several cases make "Cool Mod", and a name that is already taken would be refused, so
        // each case clears its own folder.
        fs::remove_all(m_prefix.modsHost() / c.modName);
    }
}

TEST_F(ArchiveImportTest, RefusesANameThatExistsOrThatWindowsCannotHold) {
    fs::create_directories(m_prefix.modsHost() / "Taken");
    // The name derived from the file is "Taken" too, so the first import collides without being
    // given a name.
    const fs::path archive = zip("Taken.zip", {"odf/a.odf"});
    ArchiveImport r = add(archive);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.nameRefused, NewFolderResult::AlreadyExists);
    r = add(archive, "taken"); // letter case does not make another folder
    EXPECT_EQ(r.nameRefused, NewFolderResult::AlreadyExists);
    r = add(archive, "a*b");
    EXPECT_EQ(r.nameRefused, NewFolderResult::InvalidName);
    r = add(archive, "CON");
    EXPECT_EQ(r.nameRefused, NewFolderResult::InvalidName);
    // The refused imports neither wrote into the existing folder nor, as the next check shows,
    // left another beside it.
    EXPECT_TRUE(fs::is_empty(m_prefix.modsHost() / "Taken"));
    EXPECT_EQ(tree(m_prefix.modsHost()), (std::set<std::string>{"Taken/"}));

    // The new folder is as open as one made by hand, not the temporary
    // folder's own-user-only mode.
    r = add(archive, "Free");
    ASSERT_TRUE(r.ok) << r.failure;
    // Compared with a folder this test made itself, not with a fixed mode, so the check holds
    // under any umask.
    EXPECT_EQ(fs::status(m_prefix.modsHost() / "Free").permissions(),
              fs::status(m_prefix.modsHost() / "Taken").permissions());
}

TEST_F(ArchiveImportTest, ADamagedArchiveNamesItselfAndLeavesNothing) {
    // ZipFile stores entries uncompressed unless told otherwise, so their text can be found and
    // altered in the archive's bytes. The steps below depend on that.
    const fs::path good = zip("whole.zip", {"odf/a.odf", "odf/b.odf"});
    const std::string bytes = TempPrefix::readFile(good);
    // Searching for the content and not the bare name skips the headers, which hold "odf/b.odf"
    // without "data of ".
    const std::size_t second = bytes.find("data of odf/b.odf");
    ASSERT_NE(second, std::string::npos);
    // The cut falls just after "data" in the second entry: the first is whole, the second broken,
    // and the central directory at the end is gone.
    TempPrefix::writeFile(m_archives / "cut.zip", bytes.substr(0, second + 4));
    std::string flipped = bytes;
    flipped[second] = 'D'; // its checksum no longer matches
    TempPrefix::writeFile(m_archives / "crc.zip", flipped);
    TempPrefix::writeFile(m_archives / "noise.zip", "this is no archive at all");
    // An empty file and a line of text are no archives either, though some
    // readers take them for an empty one and for a list of file names.
    TempPrefix::writeFile(m_archives / "empty.zip", "");
    TempPrefix::writeFile(m_archives / "line.zip", "hello\n");
    for (const char* file : {"cut.zip", "crc.zip", "noise.zip", "empty.zip", "line.zip"}) {
        SCOPED_TRACE(file);
        const ArchiveImport r = add(m_archives / file);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.failure.find(file), std::string::npos) << r.failure;
        // In cut.zip and crc.zip the first entry is sound, so this also shows that a failure
        // further on leaves no half-made mod.
        EXPECT_TRUE(fs::is_empty(m_prefix.modsHost()));
    }
}

// What is no archive file, or holds no file to unpack, adds no mod: a FIFO
// or a device is refused at once, never waited on or read, and an archive
// that is empty or whose every file is left out makes no empty mod folder.
TEST_F(ArchiveImportTest, WhatHoldsNoModAddsNothing) {
    // Fed a valid zip by another program, as often as it is opened.
    const fs::path fifo = m_archives / "fifo.zip";
    // The feeder offers a proper zip, so a refusal can only come from what kind of file it is, not
    // from bad content.
    const test::FifoFeeder feeder(fifo, TempPrefix::readFile(zip("fed.zip", {"odf/a.odf"})));
    ASSERT_TRUE(feeder.made());
    const fs::path toZero = m_archives / "zero-link.zip";
    fs::create_symlink("/dev/zero", toZero);
    TempPrefix::writeFile(m_archives / "zeros.zip", std::string(1 << 20, '\0'));
    const std::string notRegular = "it is not a regular file";
    const std::string noFile = "it holds no file, so there is no mod to add";
    const struct {
        fs::path archive;
        std::string reason;
    } cases[] = {
        {fifo, notRegular},
        {"/dev/zero", notRegular},
        {toZero, notRegular},
        {m_archives, notRegular},
        // A tar ends at two blocks of zeros: libarchive reads this as an empty one.
        {m_archives / "zeros.zip", noFile},
        {make("empty.tar", "tarfile.open(out, 'w').close()\n"), noFile},
        {zip("folders.zip", {"odf/", "odf/ships/"}), noFile},
        {make("left-out.tar",
              "with tarfile.open(out, 'w') as t:\n"
              "    for name, kind in [('odf/sym.odf', tarfile.SYMTYPE), ('/abs.odf', "
              "tarfile.REGTYPE), ('Backup/odf/a.odf', tarfile.REGTYPE), ('odf/../../up.odf', "
              "tarfile.REGTYPE)]:\n"
              "        i = tarfile.TarInfo(name); i.type = kind; i.linkname = 'x'\n"
              "        t.addfile(i, io.BytesIO(b''))\n"),
         "every file in it is left out, so there is no mod to add (odf/sym.odf: symbolic link; "
         "/abs.odf: absolute path; Backup: a downloaded Backup is never taken for an install; "
         "...)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive.string());
        const ArchiveImport r = add(c.archive);
        EXPECT_FALSE(r.ok);
        // A link is reported by its own name, "zero-link.zip", and not by its target's.
        EXPECT_EQ(r.failure, "Cannot add " + c.archive.filename().string() + ": " + c.reason);
        // Made is the value for a name that was not refused, so the fault is the archive's and
        // another name would not help.
        EXPECT_EQ(r.nameRefused, NewFolderResult::Made);
        EXPECT_TRUE(fs::is_empty(m_prefix.modsHost()));
    }
}

TEST_F(ArchiveImportTest, AFullDiskRefusesTheArchiveBeforeUnpacking) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    }
    // Only the mods folder becomes small. The archive is written to the downloads folder outside
    // this mount, so just the unpacking lacks room.
    ASSERT_EQ(::mount("tmpfs", m_prefix.modsHost().c_str(), "tmpfs", 0, "size=256k"), 0);
    // 4 MB of zeros deflate to a few kilobytes, which would fit in 256 KB. The refusal therefore
    // has to go by the unpacked size.
    const fs::path archive =
        make("big.zip", "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    z.writestr('odf/big.odf', b'\\0' * (4 << 20))\n");
    const ArchiveImport r = add(archive);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.failure.find("free on the disk"), std::string::npos) << r.failure;
    EXPECT_TRUE(fs::is_empty(m_prefix.modsHost()));
    // The checks since the mount are EXPECTs, which carry on after a failure, so a failed one
    // still reaches this unmount. While mounted, the folder could not be removed with the prefix.
    ASSERT_EQ(::umount(m_prefix.modsHost().c_str()), 0);
}

// The script replaces the four little-endian bytes of the size with those of 1 wherever they
// occur, so both the local header and the central directory understate it. A check of declared
// sizes alone would let this through; the import has to count what it really unpacks.
TEST_F(ArchiveImportTest, AnArchiveThatUnpacksToMoreThanItDeclaresIsStopped) {
    // The headers say one byte; the data inflates to 4 MB.
    const fs::path archive =
        make("bomb.zip", "b = io.BytesIO()\n"
                         "with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                         "    z.writestr('odf/big.odf', b'\\0' * (4 << 20))\n"
                         "size = (4 << 20).to_bytes(4, 'little')\n"
                         "open(out, 'wb').write(b.getvalue().replace(size, (1).to_bytes(4, "
                         "'little')))\n");
    const ArchiveImport r = add(archive);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, "Cannot add bomb.zip: odf/big.odf: it unpacks to more than its entries "
                         "declare");
    // What was written before the limit was hit is removed as well.
    EXPECT_TRUE(fs::is_empty(m_prefix.modsHost()));
}

// What an add cut short left holds the mark it writes first (or, made and
// not yet marked, nothing); a folder that only has such a name is kept.
TEST_F(ArchiveImportTest, LeftoversOfAnInterruptedAddAreRemovedAndModsKept) {
    // Two folders are meant to go: Ab12Cd, which holds the mark beside a half-unpacked file, and
    // Ef34Gh, which is empty. Everything else differs in one respect, such as its name, a missing
    // mark, or being a link, and has to stay.
    const fs::path mods = m_prefix.modsHost();
    TempPrefix::writeFile(mods / ".pellor-archive-Ab12Cd" / ".pellor-unpacking", "");
    TempPrefix::writeFile(mods / ".pellor-archive-Ab12Cd" / "odf" / "a.odf", "x");
    fs::create_directories(mods / ".pellor-archive-Ef34Gh");
    TempPrefix::writeFile(mods / "Kept" / "odf" / "b.odf", "y");
    TempPrefix::writeFile(mods / ".hidden-by-someone" / "c", "z");
    // Named so by hand, or by an earlier version: only the name.
    TempPrefix::writeFile(mods / ".pellor-archive-by-hand" / "odf" / "d.odf", "w");
    // The mark as a folder, and a link to a marked folder: neither is followed.
    TempPrefix::writeFile(mods / ".pellor-archive-odd" / ".pellor-unpacking" / "e", "v");
    // The link's target carries a real mark, so following the link would delete f, which the last
    // check would show.
    TempPrefix::writeFile(m_prefix.path() / "elsewhere" / ".pellor-unpacking", "");
    TempPrefix::writeFile(m_prefix.path() / "elsewhere" / "f", "u");
    fs::create_directory_symlink(m_prefix.path() / "elsewhere", mods / ".pellor-archive-link");
    removeArchiveLeftovers(m_fs, TempPrefix::PellorDirectory);
    EXPECT_TRUE(fs::is_symlink(mods / ".pellor-archive-link"));
    // Taken away before tree() runs, since that would list the link under its target's path.
    // fs::remove deletes the link itself and leaves the target alone.
    fs::remove(mods / ".pellor-archive-link");
    EXPECT_EQ(tree(mods), (std::set<std::string>{
                              "Kept/",
                              "Kept/odf/",
                              "Kept/odf/b.odf",
                              ".hidden-by-someone/",
                              ".hidden-by-someone/c",
                              ".pellor-archive-by-hand/",
                              ".pellor-archive-by-hand/odf/",
                              ".pellor-archive-by-hand/odf/d.odf",
                              ".pellor-archive-odd/",
                              ".pellor-archive-odd/.pellor-unpacking/",
                              ".pellor-archive-odd/.pellor-unpacking/e",
                          }));
    EXPECT_EQ(tree(m_prefix.path() / "elsewhere"),
              (std::set<std::string>{".pellor-unpacking", "f"}));
}

} // namespace
} // namespace pellor
