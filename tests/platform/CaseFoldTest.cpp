#include "platform/CaseFold.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace pellor
