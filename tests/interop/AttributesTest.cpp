// SPDX-License-Identifier: GPL-3.0-or-later
// Hidden, system and read-only between Wine and Pellor: set with Wine's own
// attrib and read by Pellor, set by Pellor and read through the Win32 API;
// the attribute texts and dot names as Wine reads them; the permission bits
// of attrib -r beside Pellor's reset; and what a listing of a name without
// wildcards gives beside its letter-case twins.
#include "Wine.h"
#include "core/FileSystemService.h"
#include "platform/HostFiles.h"
#include "support/TempPrefix.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace pellor {
namespace {

using interop::probe;
using interop::wine;
using test::TempPrefix;
using Names = std::vector<std::string>;

constexpr unsigned ReadOnly = 0x1;
constexpr unsigned Hiding = host::DosHidden | host::DosSystem;

FileSystemService service() {
    return FileSystemService(PathMapper(interop::prefix()));
}

// GetFileAttributesW of each path; a missing one fails the test.
std::vector<unsigned> wineAttributes(const std::vector<std::string>& paths) {
    std::vector<std::string> args = {"attrs-each"};
    args.insert(args.end(), paths.begin(), paths.end());
    const std::vector<std::string> lines = probe(args);
    EXPECT_EQ(lines.size(), paths.size());
    std::vector<unsigned> attributes;
    for (std::size_t i = 0; i < lines.size() && i < paths.size(); ++i) {
        EXPECT_NE(lines[i], "missing") << paths[i];
        attributes.push_back(
            lines[i] == "missing" ? 0u : static_cast<unsigned>(std::stoul(lines[i], nullptr, 16)));
    }
    attributes.resize(paths.size());
    return attributes;
}

// FindFirstFileW/FindNextFileW of each pattern, the names of each in order.
std::vector<Names> wineListings(const std::vector<std::string>& patterns) {
    std::vector<std::string> args = {"find-each"};
    args.insert(args.end(), patterns.begin(), patterns.end());
    const std::vector<std::string> lines = probe(args);
    EXPECT_EQ(lines.size(), patterns.size());
    std::vector<Names> listings;
    for (const std::string& line : lines) {
        Names names;
        for (std::size_t start = 0; !line.empty() && start <= line.size();) {
            const std::size_t bar = std::min(line.find('|', start), line.size());
            names.push_back(line.substr(start, bar - start));
            start = bar + 1;
        }
        listings.push_back(names);
    }
    listings.resize(patterns.size());
    return listings;
}

// Several attrib commands in one run of Wine's cmd.
void attrib(const std::vector<std::string>& commands) {
    std::string line;
    for (const std::string& command : commands) {
        line += (line.empty() ? "attrib " : " & attrib ") + command;
    }
    wine({"cmd", "/c", line});
}

std::string octal(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%03o", value);
    return text;
}

unsigned hostMode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return static_cast<unsigned>(st.st_mode & 07777);
}

// Wine's listing as Pellor shows it: the same names, less the hidden and
// system ones (Pellor never lists those).
Names lessHidden(const std::string& folder, const Names& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        paths.push_back(folder + "\\" + name);
    }
    const std::vector<unsigned> attributes = wineAttributes(paths);
    Names shown;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "." || names[i] == ".." || (attributes[i] & Hiding) == 0) {
            shown.push_back(names[i]);
        }
    }
    return shown;
}

TEST(Attributes, SetByWinesAttribAsPellorReadsThem) {
    const interop::Folder folder("attrs-wine");
    const std::string w = folder.windows() + "\\";
    for (const char* name : {"hidden.txt", "shown.txt", "system.txt", "unsystem.txt", "locked.txt",
                             "unlocked.txt", ".dot", ".dotshown", "plain.txt"}) {
        TempPrefix::writeFile(folder.host() / name, "x");
    }
    fs::create_directories(folder.host() / "hiddendir");
    ASSERT_EQ(::chmod((folder.host() / "unlocked.txt").c_str(), 0444), 0);
    attrib({"+h " + w + "hidden.txt", "+h " + w + "shown.txt", "+s " + w + "system.txt",
            "+s " + w + "unsystem.txt", "+r " + w + "locked.txt", "+h " + w + ".dotshown",
            "+h " + w + "hiddendir"});
    attrib({"-h " + w + "shown.txt", "-s " + w + "unsystem.txt", "-h " + w + ".dotshown",
            "-h " + w + ".dot"});
    wine({"attrib", "-r", w + "unlocked.txt"});

    const struct {
        const char* name;
        bool hidden; // or system
        bool readOnly;
    } cases[] = {
        {"hidden.txt", true, false},    {"shown.txt", false, false}, {"system.txt", true, false},
        {"unsystem.txt", false, false}, {"locked.txt", false, true}, {"unlocked.txt", false, false},
        {".dot", true, false},          {".dotshown", true, false},  {"plain.txt", false, false},
        {"hiddendir", true, false},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        paths.push_back(w + c.name);
    }
    const std::vector<unsigned> attributes = wineAttributes(paths);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path host = folder.host() / c.name;
        EXPECT_EQ((attributes[i] & Hiding) != 0, c.hidden);
        EXPECT_EQ((attributes[i] & ReadOnly) != 0, c.readOnly);
        EXPECT_EQ(host::isHiddenEntry(host, c.name), c.hidden);
        EXPECT_EQ(host::isReadOnly(hostMode(host)), c.readOnly);
    }
    const FileSystemService files = service();
    EXPECT_EQ(files.listNames(w + "*", ListMode::WithFolders),
              lessHidden(folder.windows(), wineListings({w + "*"}).front()));
    EXPECT_EQ(
        files.listNames(w + "*", ListMode::WithFolders),
        (Names{".", "..", "locked.txt", "plain.txt", "shown.txt", "unlocked.txt", "unsystem.txt"}));
}

TEST(Attributes, SetByPellorAsWineReadsThem) {
    const interop::Folder folder("attrs-pellor");
    const std::string w = folder.windows() + "\\";
    const fs::path h = folder.host();
    for (const char* name : {"hidden.txt", "system.txt", "both.txt", "locked.txt", ".dot"}) {
        TempPrefix::writeFile(h / name, "x");
    }
    fs::create_directories(h / "lockeddir");
    ASSERT_EQ(host::setDosAttributes(h / "hidden.txt", host::DosHidden), 0);
    ASSERT_EQ(host::setDosAttributes(h / "system.txt", host::DosSystem), 0);
    ASSERT_EQ(host::setDosAttributes(h / "both.txt", Hiding | 0x20), 0);
    ASSERT_EQ(host::setDosAttributes(h / ".dot", host::DosHidden), 0);
    ASSERT_EQ(::chmod((h / "locked.txt").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((h / "lockeddir").c_str(), 0555), 0);
    EXPECT_EQ(wineAttributes({w + "hidden.txt", w + "system.txt", w + "both.txt", w + "locked.txt",
                              w + ".dot", w + "lockeddir"}),
              (std::vector<unsigned>{0x22, 0x24, 0x26, 0x21, 0x22, 0x11}));

    FileSystemService files = service();
    for (const char* name : {"both.txt", "locked.txt", ".dot", "lockeddir"}) {
        ASSERT_TRUE(files.resetAttributes(w + name)) << name;
    }
    // A dot name stays hidden, for Wine as for Pellor.
    EXPECT_EQ(wineAttributes({w + "both.txt", w + "locked.txt", w + ".dot", w + "lockeddir"}),
              (std::vector<unsigned>{0x20, 0x20, 0x22, 0x10}));
    EXPECT_TRUE(host::isHiddenEntry(h / ".dot", ".dot"));
}

TEST(Attributes, DotNamesAndAttributeTextsAsWineReadsThem) {
    const interop::Folder folder("attrs-texts");
    const std::string w = folder.windows() + "\\";
    const struct {
        const char* name;
        std::string text; // the attribute's bytes; empty: none
    } cases[] = {
        {".none", ""},
        {".zero", "0x0"},
        {".archive", "0x20"},
        {".hidden", "0x2"},
        {".system", "0x4"},
        {"..twodots", "0x0"},
        {"upper", "0X2"},
        {"lower", "0x2"},
        {"digit", "0xA"},
        {"readonly", "0x1"},
        {"nulended", std::string("0x2\0", 4)},
        {"nulthen", std::string("0x2\0zz", 6)},
        {"leadingblank", " 0x2"},
        {"trailingblank", "0x2 "},
        {"newline", "0x2\n"},
        {"letter", "0x2x"},
        {"bare", "0x"},
        {"minus", "0x-2"},
        {"toolarge", "0x" + std::string(20, 'f')},
        {"largeone", "0x1" + std::string(16, '0')},
        {"sixtyfour", "0x" + std::string(61, '0') + "2"},
        {"sixtyfive", "0x" + std::string(62, '0') + "2"},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        const fs::path file = TempPrefix::writeFile(folder.host() / c.name, "x");
        if (!c.text.empty()) {
            TempPrefix::setDosAttributeText(file, c.text);
        }
        paths.push_back(w + c.name);
    }
    const std::vector<unsigned> attributes = wineAttributes(paths);
    Names shown = {".", ".."};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const bool wineHides = (attributes[i] & Hiding) != 0;
        EXPECT_EQ(host::isHiddenEntry(folder.host() / cases[i].name, cases[i].name), wineHides);
        if (!wineHides) {
            shown.push_back(cases[i].name);
        }
    }
    std::sort(shown.begin() + 2, shown.end());
    EXPECT_EQ(service().listNames(w + "*", ListMode::WithFolders), shown);
    EXPECT_EQ(shown, (Names{".", "..", "bare", "leadingblank", "letter", "minus", "newline",
                            "readonly", "sixtyfive", "trailingblank", "upper"}));
}

TEST(Attributes, ResetGivesTheBitsOfWinesAttribMinusR) {
    const interop::Folder folder("attrs-modes");
    const std::string w = folder.windows() + "\\";
    const unsigned modes[] = {0444, 0440, 0400, 0000, 0004, 0200, 0640};
    const mode_t umaskBefore = ::umask(022);
    FileSystemService files = service();
    for (const unsigned mask : {022u, 002u, 077u}) {
        // Wine's processes take the umask of the process that starts them.
        ::umask(static_cast<mode_t>(mask));
        std::vector<std::string> commands;
        const std::string tag = octal(mask) + "-";
        for (const unsigned mode : modes) {
            for (const char* side : {"wine-", "pellor-"}) {
                const std::string name = side + tag + octal(mode);
                const fs::path file = TempPrefix::writeFile(folder.host() / name, "x");
                ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(mode)), 0);
            }
            commands.push_back("-r " + w + "wine-" + tag + octal(mode));
        }
        for (const char* side : {"wine-", "pellor-"}) {
            fs::create_directories(folder.host() / (side + tag + "dir"));
            ASSERT_EQ(::chmod((folder.host() / (side + tag + "dir")).c_str(), 0555), 0);
        }
        commands.push_back("-r " + w + "wine-" + tag + "dir");
        attrib(commands);
        for (const unsigned mode : modes) {
            ASSERT_TRUE(files.resetAttributes(w + "pellor-" + tag + octal(mode)));
        }
        ASSERT_TRUE(files.resetAttributes(w + "pellor-" + tag + "dir"));
        for (const unsigned mode : modes) {
            const std::string suffix = tag + octal(mode);
            SCOPED_TRACE(testing::Message() << std::oct << "umask " << mask << ", " << mode);
            EXPECT_EQ(hostMode(folder.host() / ("pellor-" + suffix)),
                      hostMode(folder.host() / ("wine-" + suffix)));
        }
        EXPECT_EQ(hostMode(folder.host() / ("pellor-" + tag + "dir")),
                  hostMode(folder.host() / ("wine-" + tag + "dir")));
    }
    ::umask(umaskBefore);
    // Under the usual umask a read-only file becomes 0644, never 0666.
    EXPECT_EQ(hostMode(folder.host() / "wine-022-444"), 0644u);
    EXPECT_EQ(hostMode(folder.host() / "pellor-022-444"), 0644u);
}

TEST(Attributes, ALiteralNameListsWhatFindFirstFileReturns) {
    const interop::Folder folder("attrs-literal");
    const std::string w = folder.windows() + "\\";
    const fs::path h = folder.host();
    TempPrefix::writeFile(h / "two" / "Armada2.exe", "MZ");
    TempPrefix::writeFile(h / "two" / "ARMADA2.EXE", "MZ");
    TempPrefix::writeFile(h / "one" / "ARMADA2.EXE", "MZ");
    for (const char* name : {"aBc", "abC", "Abc", "ABc"}) {
        TempPrefix::writeFile(h / "four" / name, "x");
    }
    TempPrefix::writeFile(h / "hiding" / "SAVE.DAT", "x");
    ASSERT_EQ(host::setDosAttributes(h / "hiding" / "SAVE.DAT", host::DosHidden), 0);
    TempPrefix::writeFile(h / "hiding" / "save.dat", "x");
    fs::create_directories(h / "mixed" / "Odf");
    TempPrefix::writeFile(h / "mixed" / "odf", "x");

    const std::vector<std::string> patterns = {
        "two\\Armada2.exe", "two\\ARMADA2.EXE", "two\\armada2.exe", "two\\Armada2.*",
        "one\\Armada2.exe", "one\\ARMADA2.EXE", "four\\ABC",        "four\\abc",
        "four\\abC",        "hiding\\Save.dat", "hiding\\save.dat", "mixed\\ODF",
        "mixed\\odf",
    };
    std::vector<std::string> full;
    for (const std::string& pattern : patterns) {
        full.push_back(w + pattern);
    }
    const std::vector<Names> wines = wineListings(full);
    const FileSystemService files = service();
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        SCOPED_TRACE(patterns[i]);
        const std::string where = w + patterns[i].substr(0, patterns[i].find('\\'));
        EXPECT_EQ(files.listNames(full[i], ListMode::WithFolders), lessHidden(where, wines[i]));
    }
    // The exact spelling alone; else the first twin in Wine's order, which
    // here is not the first in directory order for every folder.
    EXPECT_EQ(wines[0], Names{"Armada2.exe"});
    EXPECT_EQ(wines[2], Names{"ARMADA2.EXE"});
    EXPECT_EQ(wines[4], Names{"ARMADA2.EXE"});
    EXPECT_EQ(wines[6], Names{"ABc"});
    EXPECT_EQ(wines[9], Names{"SAVE.DAT"});
}

} // namespace
} // namespace pellor
