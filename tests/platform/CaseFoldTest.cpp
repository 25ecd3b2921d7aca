// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CaseFold.h"

#include <gtest/gtest.h>
#include <string>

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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
    }
}

// The key that maps and sets use gives two names one key exactly when they
// are equal without regard to letter case.
TEST(CaseFold, KeysAgreeWithTheComparison) {
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"odf\\Ships\\A.odf", "ODF\\ships\\a.ODF", true},
        {"Ärger.odf", "äRGER.odf", true},
        {"Ωmega", "ωMEGA", true},
        {"\u212Aelvin", "kelvin", true}, // the Kelvin sign has "K" for its upper case
        {"a.odf", "b.odf", false},
        {"\xC4rger", "\xE4rger", false}, // stray bytes stand for themselves
        {"\xC4rger", "\xC4RGER", true},
        {"\xED\xB3\x84", "\xC4", false}, // an encoded escape is no stray byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.same) << c.a << " ~ " << c.b;
        EXPECT_EQ(foldedKey(c.a) == foldedKey(c.b), c.same) << c.a << " ~ " << c.b;
    }
}

} // namespace
} // namespace pellor
