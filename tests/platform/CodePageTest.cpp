// SPDX-License-Identifier: GPL-3.0-or-later
// The code page converter on both hosts (iconv on Linux, the Win32 code page
// calls on Windows): the same characters, and the same refusals, where the
// converter stops and what it leaves.
#include "platform/CodePage.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace pellor::host {
namespace {

using Direction = CodePageConverter::Direction;

struct Case {
    CodePage page;
    Direction direction;
    std::string input;
    std::string converted; // what is appended
    std::string left;      // what input keeps: empty when all was converted
};

TEST(CodePage, ConvertsAndStopsAtTheFirstCharacterWithoutAPlace) {
    const std::vector<Case> cases{
        // cp1252's own letters and signs, both ways.
        {CodePage::Windows1252, Direction::ToUtf8, "caf\xE9 \x80 \x9F",
         "caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8", ""},
        {CodePage::Windows1252, Direction::FromUtf8, "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80",
         ""},
        // cp437, the DOS code page of old zip tools: 0x81 is "ü", 0xE1 "ß".
        {CodePage::Dos437, Direction::ToUtf8, "\x81\xE1", "\xC3\xBC\xC3\x9F", ""},
        {CodePage::Dos437, Direction::FromUtf8, "\xC3\xBC\xC3\x9F", "\x81\xE1", ""},
        // "ā" (U+0101) has no byte in cp1252: no look-alike "a" takes its place.
        {CodePage::Windows1252, Direction::FromUtf8, "x\xC4\x81y", "x", "\xC4\x81y"},
        // "€" has none in cp437.
        {CodePage::Dos437, Direction::FromUtf8, "1\xE2\x82\xAC", "1", "\xE2\x82\xAC"},
        // Text that is no UTF-8.
        {CodePage::Windows1252, Direction::FromUtf8, "ok\xFF", "ok", "\xFF"},
        // A byte cp1252 leaves undefined, and its C1 control the other way.
        {CodePage::Windows1252, Direction::ToUtf8, "a\x81z", "a", "\x81z"},
        {CodePage::Windows1252, Direction::FromUtf8, "a\xC2\x9Dz", "a", "\xC2\x9Dz"},
    };
    for (const Case& c : cases) {
        CodePageConverter converter(c.page, c.direction);
        ASSERT_TRUE(converter.ok());
        std::string_view input = c.input;
        std::string out = "<";
        const int error = converter.convert(input, out);
        EXPECT_EQ(error, c.left.empty() ? 0 : EILSEQ) << c.input;
        EXPECT_EQ(out, "<" + c.converted) << c.input;
        EXPECT_EQ(std::string(input), c.left) << c.input;
    }
}

} // namespace
} // namespace pellor::host
