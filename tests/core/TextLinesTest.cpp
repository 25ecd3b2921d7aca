// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TextLines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pellor {
namespace {

std::vector<std::string> split(std::string_view bytes) {
    std::vector<std::string> out;
    TextLines lines(bytes);
    std::string_view line;
    while (lines.next(line)) {
        out.emplace_back(line);
    }
    return out;
}

TEST(TextLines, EndAtCrLfLoneCrAndLoneLf) {
    using Lines = std::vector<std::string>;
    const std::vector<std::pair<std::string, Lines>> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}}, // LF then a lone CR: two breaks
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n", {"a"}},
        {"\n\n\n", {"", "", ""}},
        {"a\r", {"a"}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(split(bytes), expected) << testing::PrintToString(bytes);
    }
}

} // namespace
} // namespace pellor
