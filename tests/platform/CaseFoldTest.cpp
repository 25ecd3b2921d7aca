// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CaseFold.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pellor {
namespace {

TEST(CaseFold, PatternsMatchAsWineDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.odf", "FDestroy.ODF", true},
        {"f?estroy.odf", "fdestroy.odf", true},
        {"f?estroy.odf", "festroy.odf", false},
        {"*.*", "README", true},
        {"ModInfo.*", "ModInfo", true},
        {"*ünï*", "ÜNÏCODE Mod", true},
        {"*a*b", "aaaaaaab", true},
        {"*a*b", "aaaaaaba", false},
        // A host name may hold "*" or "?": the pattern's "*" stays a wildcard.
        {"*", "*x", true},
        {"*x", "**x", true},
        {"a*", "a*b", true},
        {"?", "?", true},
        {"x*y", "x*", false},
        // "?" is one UTF-16 unit, as in Wine: a character beyond U+FFFF is two.
        {"?", "\U0001F600", false},
        {"??", "\U0001F600", true},
        {"?.odf", "\u00E9.ODF", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
    }
}

// The key that maps and sets use gives two names one key exactly when they
// are equal without regard to letter case; and that is exactly when Wine
// gives them one upper case, unit by unit.
TEST(CaseFold, KeysAgreeWithTheComparison) {
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"odf\\Ships\\A.odf", "ODF\\ships\\a.ODF", true},
        {"Ärger.odf", "äRGER.odf", true},
        {"Ωmega", "ωMEGA", true},
        {"ÿ", "Ÿ", true},
        {"ａ", "Ａ", true}, // full width
        {"Ǆ", "ǆ", true},
        {"a.odf", "b.odf", false},
        {"\xC4rger", "\xE4rger", false}, // stray bytes stand for themselves
        {"\xC4rger", "\xC4RGER", true},
        {"\xED\xB3\x84", "\xC4", false}, // an encoded escape is no stray byte
        // Pairs the Unicode case rules join and Wine's tables do not.
        {"sınıf.odf", "SINIF.ODF", false},
        {"İ", "i", false},
        {"ſ", "s", false},
        {"ς", "σ", false},
        {"µ", "μ", false}, // micro sign, Greek mu
        {"ǅ", "Ǆ", false}, // title case has no case of its own
        {"ǅ", "ǆ", false},
        {"\u212Aelvin", "kelvin", false},
        {"\u2126", "ω", false}, // Ohm sign
        {"\u212B", "å", false}, // Angstrom sign
        {"ẞ", "ß", false},
        {"ϐ", "β", false},
        {"ϑ", "θ", false},
        {"ϴ", "θ", false},
        {"\U00010400", "\U00010428", false}, // nothing beyond U+FFFF folds
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.same) << c.a << " ~ " << c.b;
        EXPECT_EQ(foldedKey(c.a) == foldedKey(c.b), c.same) << c.a << " ~ " << c.b;
        EXPECT_EQ(matchesPattern(c.a, c.b), c.same) << c.a << " ~ " << c.b;
    }
    // Keys are lower case where Wine has one: code compares them with
    // literals such as "backup".
    EXPECT_EQ(foldedKey("BACKUP"), "backup");
    EXPECT_EQ(foldedKey("ÄRGER Ω"), "ärger ω");
}

// FindFirstFile's order: upper case, compared in UTF-16 units, so "[" and
// "_" come after the letters and a character beyond U+FFFF (a surrogate
// pair) before U+E000; names of one upper case by their own units.
TEST(CaseFold, SortsAsWineLists) {
    const std::vector<std::string> wine = {
        "!",          "0",           "A",  "a",     "AB",
        "Ab",         "aB",          "ab", "alpha", "Borg Assault",
        "Zeta Fleet", "[TNG] Ships", "]",  "^",     "_Core Fixes",
        "`",          "{",           "~",  "É",     "é",
        "ß",          "ı",           "Ǆ",  "ǆ",     "ǅ",
        "\U0001F600", "\uE000",      "Ａ", "ａ",    "\uFFFD",
    };
    for (std::size_t i = 0; i < wine.size(); ++i) {
        for (std::size_t j = 0; j < wine.size(); ++j) {
            EXPECT_EQ(lessAsWineSorts(wine[i], wine[j]), i < j) << wine[i] << " < " << wine[j];
            if (i != j) {
                EXPECT_EQ(wineSortKey(wine[i]) < wineSortKey(wine[j]) ||
                              (wineSortKey(wine[i]) == wineSortKey(wine[j]) && i < j),
                          i < j)
                    << wine[i] << " < " << wine[j];
            }
        }
    }
    // Stray bytes order too, and never as equal to another name.
    EXPECT_TRUE(lessAsWineSorts("\xC4", "\xE4") != lessAsWineSorts("\xE4", "\xC4"));
    EXPECT_FALSE(lessAsWineSorts("\xC4", "\xC4"));
}

} // namespace
} // namespace pellor
