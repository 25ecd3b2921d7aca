// SPDX-License-Identifier: GPL-3.0-or-later
// Letter case as Wine has it: names made on the host, looked up and listed
// through the Win32 API and by Pellor; the case tables Pellor carries against
// the installed Wine's own; the short-name hash of letters whose case differs.
#include "Wine.h"
#include "core/FileSystemService.h"
#include "platform/CaseFold.h"
#include "platform/PathMapper.h"
#include "platform/Registry.h"
#include "platform/ShortName.h"
#include "platform/Utf8.h"
#include "support/RunProcess.h"
#include "support/TempPrefix.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <locale.h>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <wctype.h>

namespace pellor {
namespace {

namespace fs = std::filesystem;
using interop::Folder;
using interop::probe;

void makeFile(const fs::path& path) {
    ASSERT_TRUE(fs::is_regular_file(test::TempPrefix::writeFile(path, "x"))) << path;
}

std::string utf8(char32_t c) {
    std::string out;
    appendUtf8(out, c);
    return out;
}

std::string hex(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// Wine's answer to "exists" for each path, asked in one run of the probe.
std::vector<bool> wineFinds(const Folder& folder, const std::vector<std::string>& paths) {
    {
        std::ofstream list(folder.host() / "paths.txt", std::ios::binary);
        for (const std::string& path : paths) {
            list << path << '\n';
        }
    }
    const std::vector<std::string> answers =
        probe({"exists-list", folder.windows() + "\\paths.txt"});
    EXPECT_EQ(answers.size(), paths.size());
    std::vector<bool> found;
    for (const std::string& answer : answers) {
        found.push_back(answer == "yes");
    }
    found.resize(paths.size());
    return found;
}

// A file made under one spelling, looked up under another: Wine finds it
// exactly when the two have one upper case unit by unit in its own tables.
TEST(CaseLookup, PairsAreFoundAsWineFindsThem) {
    const struct {
        const char* stored;
        const char* asked;
        bool found;
    } cases[] = {
        {"fdestroy.odf", "FDestroy.ODF", true},
        {"Ärger.odf", "äRGER.ODF", true},
        {"ωmega", "ΩMEGA", true},
        {"ÿ", "Ÿ", true},
        {"ａ", "Ａ", true},    // full width
        {"Ǆ", "ǆ", true},      // the digraph's upper and lower case
        {"ɐ", "\u2C6F", true}, // turned a, a capital added later to Unicode
        {"моды", "МОДЫ", true},
        // Joined by the Unicode rules, two letters to Wine.
        {"sınıf.odf", "SINIF.ODF", false},
        {"SINIF.ODF", "sınıf.odf", false},
        {"ſ", "S", false},
        {"ſ", "s", false},
        {"ς", "σ", false},
        {"ς", "Σ", false},
        {"µ", "μ", false}, // micro sign, Greek mu
        {"µ", "Μ", false},
        {"ǅ", "Ǆ", false}, // title case
        {"ǅ", "ǆ", false},
        {"ǈ", "Ǉ", false},
        {"ǋ", "ǌ", false},
        {"ǲ", "Ǳ", false},
        {"\u212A", "k", false}, // Kelvin sign
        {"\u212A", "K", false},
        {"\u2126", "ω", false}, // Ohm sign
        {"\u2126", "Ω", false},
        {"\u212B", "å", false}, // Angstrom sign
        {"\u212B", "Å", false},
        {"ẞ", "ß", false},
        {"İ", "i", false},
        {"İ", "I", false},
        {"ϐ", "β", false}, // the Greek symbol forms
        {"ϑ", "θ", false},
        {"ϕ", "φ", false},
        {"ϖ", "π", false},
        {"ϰ", "κ", false},
        {"ϱ", "ρ", false},
        {"ϵ", "ε", false},
        {"ϴ", "θ", false},
        {"\U00010428", "\U00010400", false}, // beyond U+FFFF: Deseret
        {"\U0001E922", "\U0001E900", false}, // Adlam
    };
    Folder folder("case-pairs");
    const FileSystemService fs{PathMapper(interop::prefix())};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string pair = "p" + std::to_string(i);
        fs::create_directory(folder.host() / pair);
        makeFile(folder.host() / pair / cases[i].stored);
        paths.push_back(folder.windows() + "\\" + pair + "\\" + cases[i].asked);
    }
    const std::vector<bool> wine = wineFinds(folder, paths);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].stored) + " asked as " + cases[i].asked);
        EXPECT_EQ(wine[i], cases[i].found);
        EXPECT_EQ(fs.isFile(paths[i]), wine[i]);
    }
}

// Every pair that Wine's tables or the C library's Unicode case mapping
// join, in both directions: Pellor finds the file exactly when Wine does.
TEST(CaseLookup, EveryCasePairOfWineAndOfUnicode) {
    const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(unicode, static_cast<locale_t>(nullptr));
    std::set<std::pair<char32_t, char32_t>> pairs;
    const auto nameUnit = [](char32_t c) {
        return c >= 0x20 && c != 0x7F && (c < 0xD800 || c > 0xDFFF) &&
               std::u32string_view(U"\\/:*?\"<>|").find(c) == std::u32string_view::npos;
    };
    for (char32_t c = 0x20; c <= 0x2FFFF; ++c) {
        if (!nameUnit(c)) {
            continue;
        }
        const auto w = static_cast<wint_t>(c);
        for (const char32_t other :
             {toUpperChar(c), toLowerChar(c), static_cast<char32_t>(towupper_l(w, unicode)),
              static_cast<char32_t>(towlower_l(w, unicode))}) {
            if (other != c && nameUnit(other)) {
                pairs.emplace(c, other);
            }
        }
    }
    freelocale(unicode);
    ASSERT_GT(pairs.size(), 2000u);

    Folder folder("case-sweep");
    const FileSystemService fs{PathMapper(interop::prefix())};
    std::vector<std::string> paths;
    for (const auto& [stored, asked] : pairs) {
        const std::string pair = "p" + std::to_string(paths.size());
        fs::create_directory(folder.host() / pair);
        makeFile(folder.host() / pair / utf8(stored));
        paths.push_back(folder.windows() + "\\" + pair + "\\" + utf8(asked));
    }
    const std::vector<bool> wine = wineFinds(folder, paths);
    std::size_t i = 0;
    std::size_t wineFound = 0;
    for (const auto& [stored, asked] : pairs) {
        EXPECT_EQ(fs.isFile(paths[i]), wine[i])
            << hex(stored) << " asked as " << hex(asked) << ": Wine "
            << (wine[i] ? "finds it" : "does not find it");
        wineFound += wine[i] ? 1u : 0u;
        ++i;
    }
    // Wine's tables pair 1,163 units with as many others, both ways.
    EXPECT_EQ(wineFound, 2u * 1163u);
}

// The names a listing gives, in FindFirstFileW's order: upper case compared
// in UTF-16 units, "." and ".." first.
TEST(CaseOrder, ListingsAreInWinesOrder) {
    Folder folder("case-order");
    for (const char* name : {"[TNG] Ships", "_Core Fixes",
                             "alpha",       "Borg Assault",
                             "Zeta Fleet",  "`quoted",
                             "^caret",      "]bracket",
                             "{brace",      "~tilde",
                             "!bang",       "0zero",
                             "A",           "a",
                             "AB",          "Ab",
                             "aB",          "ab",
                             "Émile",       "émile",
                             "ß",           "ı",
                             "I",           "i",
                             "Ǆ",           "ǅ",
                             "ǆ",           "\U0001F600 smile",
                             "\U00010400",  "\uE000 private",
                             "\uFFFD",      "Ａ",
                             "ａ",          "Ω",
                             "\u2126",      "ω"}) {
        makeFile(folder.host() / name);
    }
    for (const char* name : {"odf", "ODF Mods", "Sounds"}) {
        fs::create_directory(folder.host() / name);
    }
    const FileSystemService fs{PathMapper(interop::prefix())};
    for (const std::string pattern : {"*", "*.*", "a*", "?"}) {
        SCOPED_TRACE(pattern);
        const std::vector<std::string> wine = probe({"find", folder.windows() + "\\" + pattern});
        EXPECT_EQ(fs.listNames(folder.windows() + "\\" + pattern, ListMode::WithFolders), wine);
    }
    // The mod list's case: the letters before the brackets and the line.
    const std::vector<std::string> wine = probe({"find", folder.windows() + "\\*"});
    const auto at = [&](const std::string& name) {
        return std::find(wine.begin(), wine.end(), name) - wine.begin();
    };
    EXPECT_LT(at("alpha"), at("Borg Assault"));
    EXPECT_LT(at("Zeta Fleet"), at("[TNG] Ships"));
    EXPECT_LT(at("[TNG] Ships"), at("_Core Fixes"));
    EXPECT_LT(at("\U0001F600 smile"), at("\uE000 private"));
}

// Pellor's case tables are the installed Wine's, every UTF-16 unit of them.
TEST(CaseTables, AreWhatTheInstalledWineAnswers) {
    const std::vector<std::string> lines = probe({"cases"});
    ASSERT_EQ(lines.size(), 0x10000u);
    std::vector<std::string> differ;
    for (const std::string& line : lines) {
        unsigned unit = 0, upcase = 0, charUpper = 0, charLower = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%x %x %x %x", &unit, &upcase, &charUpper, &charLower),
                  4)
            << line;
        if (toUpperChar(unit) != upcase || toUpperChar(unit) != charUpper ||
            toLowerChar(unit) != charLower) {
            differ.push_back(line);
        }
    }
    EXPECT_TRUE(differ.empty()) << differ.size()
                                << " units differ (unit, RtlUpcaseUnicodeChar, CharUpperW, "
                                   "CharLowerW), first "
                                << (differ.empty() ? std::string() : differ.front())
                                << "; tools/wine-case-tables remakes the tables";
}

// The committed file is what tools/wine-case-tables writes from Wine's
// answer (its header names the Wine that gave it).
TEST(CaseTables, CommittedFileIsTheGeneratorsOutput) {
    const fs::path committed = fs::path(PELLOR_SOURCE_DIR) / "src/platform/WineCaseTable.inc";
    std::ifstream in(committed, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string from = "Generated by tools/wine-case-tables from ";
    const std::size_t start = text.find(from);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = text.find("; do not edit.", start);
    ASSERT_NE(end, std::string::npos);
    const std::string version = text.substr(start + from.size(), end - start - from.size());

    Folder folder("case-tables");
    {
        std::ofstream answer(folder.host() / "cases.txt", std::ios::binary);
        for (const std::string& line : probe({"cases"})) {
            answer << line << '\n';
        }
    }
    const test::ProcessResult r = test::runProcess(
        "/usr/bin/env", {"python3", std::string(PELLOR_SOURCE_DIR) + "/tools/wine-case-tables",
                         "--cases", (folder.host() / "cases.txt").string(), "--version", version,
                         "--output", (folder.host() / "WineCaseTable.inc").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream made(folder.host() / "WineCaseTable.inc", std::ios::binary);
    const std::string remade((std::istreambuf_iterator<char>(made)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(remade, text);
}

// The short-name hash lowers each unit as Wine's tables do: these letters
// stay as they are where the Unicode rules would lower them.
TEST(CaseShortNames, HashTheLettersAsWineDoes) {
    Folder folder("case-short");
    const std::vector<std::string> names = {
        "\u0130stanbul Mods", "Dru\u01C5ba Ships",  "\u212Aelvin Fleet",  "\u2126mega Station",
        "\u212Bngstrom Maps", "Stra\u1E9Ee Sounds", "Phi\u03F4 Textures", "\u01C8ubljana",
        "\u01CBeko",          "\u01F2wonk",         "\u00C4rger Mods",    "sınıf odf files",
    };
    for (const std::string& name : names) {
        fs::create_directory(folder.host() / name);
        SCOPED_TRACE(name);
        const std::string wine = interop::probeLine({"short", folder.windows() + "\\" + name});
        EXPECT_EQ(wine.substr(wine.rfind('\\') + 1), wineShortName(name));
    }
}

// Registry key and value names match by the same tables: written with
// Wine's reg tool, looked up in other letter case through the Win32 API and
// by Pellor from system.reg.
TEST(CaseSerial, RegistryNamesMatchAsWineMatchesThem) {
    const struct {
        const char* key;
        const char* value;
        const char* data;
    } written[] = {
        {"Software\\PellorCase\\sınıf", "ſize", "dotless"},
        {"Software\\PellorCase\\Émile", "Ÿ", "accents"},
        {"Software\\PellorCase\\\u212Aelvin", "\u2126", "signs"},
        {"Software\\PellorCase\\ǅ", "µ", "title"},
    };
    for (const auto& w : written) {
        interop::wine({"reg", "add", std::string("HKLM\\") + w.key, "/v", w.value, "/t", "REG_SZ",
                       "/d", w.data, "/f", "/reg:32"});
    }
    interop::flushRegistry();
    const struct {
        const char* key;
        const char* value;
        const char* data; // what Wine answers
    } asked[] = {
        {"SOFTWARE\\pellorcase\\sınıf", "ſIZE", "dotless"},
        {"Software\\PellorCase\\SINIF", "ſize", "missing"},
        {"Software\\PellorCase\\sınıf", "SIZE", "missing"},
        {"Software\\PellorCase\\éMILE", "ÿ", "accents"},
        {"Software\\PellorCase\\\u212AELVIN", "\u2126", "signs"},
        {"Software\\PellorCase\\kelvin", "\u2126", "missing"},
        {"Software\\PellorCase\\\u212Aelvin", "ω", "missing"},
        {"Software\\PellorCase\\ǅ", "µ", "title"},
        {"Software\\PellorCase\\Ǆ", "µ", "missing"},
        {"Software\\PellorCase\\ǅ", "μ", "missing"},
    };
    for (const auto& a : asked) {
        SCOPED_TRACE(std::string(a.key) + " " + a.value);
        const std::string wine = interop::probeLine({"reg32", a.key, a.value});
        EXPECT_EQ(wine, a.data);
        EXPECT_EQ(readRegistryString(interop::prefix(), RegistryRoot::LocalMachine, a.key, a.value,
                                     "missing"),
                  wine);
    }
}

} // namespace
} // namespace pellor
