// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Cp1252.h"

#include <gtest/gtest.h>
#include <string>

namespace pellor {
namespace {

TEST(Cp1252, DecodesAsWindowsDoes) {
    EXPECT_EQ(cp1252ToUtf8("plain ASCII"), "plain ASCII");
    EXPECT_EQ(cp1252ToUtf8("\x80"), "€");
    EXPECT_EQ(cp1252ToUtf8("caf\xE9"), "café");
    EXPECT_EQ(cp1252ToUtf8("\x9F\xFF"), "Ÿÿ");
    EXPECT_EQ(cp1252ToUtf8("\x85\x99"), "…™");
    // The five undefined bytes read as the C1 controls of the same value.
    EXPECT_EQ(cp1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\u0081\u008D\u008F\u0090\u009D");
    EXPECT_EQ(cp1252ToUtf8("a\x81z"), "a\u0081z");
    EXPECT_EQ(cp1252ToUtf8(std::string("\0x", 2)), std::string("\0x", 2));
}

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    // Long enough to cross the converter's buffer more than once.
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        bytes += all;
    }
    std::string back;
    ASSERT_TRUE(utf8ToCp1252(cp1252ToUtf8(bytes), back).ok());
    EXPECT_EQ(back, bytes);
}

TEST(Cp1252, EncodingFailsNamingTheCharacter) {
    std::string bytes = "unchanged";
    Status status = utf8ToCp1252("Māori", bytes, "ModInfo.txt");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.reason(), "the character 'ā' (U+0101) cannot be stored in ModInfo.txt");
    EXPECT_EQ(bytes, "unchanged");

    status = utf8ToCp1252("ship \U0001F680", bytes);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.reason().find("'\U0001F680' (U+1F680)"), std::string::npos) << status.reason();

    // U+0085 is not the byte 0x85 (that is '…'); a control is named by code only.
    status = utf8ToCp1252("\u0085", bytes);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.reason().find("U+0085"), std::string::npos) << status.reason();

    // Past a control that has its byte, the next character is still judged.
    status = utf8ToCp1252("\u0081\u0101", bytes);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.reason().find("'ā' (U+0101)"), std::string::npos) << status.reason();
}

TEST(Cp1252, InvalidUtf8Fails) {
    for (const std::string text : {"\xFF", "abc\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82",
                                   "\xE2\x82\xC2\x81", "\xC2\x81\xFF"}) {
        std::string bytes;
        const Status status = utf8ToCp1252(text, bytes);
        ASSERT_FALSE(status.ok()) << testing::PrintToString(text);
        EXPECT_NE(status.reason().find("not valid UTF-8"), std::string::npos) << status.reason();
    }
}

} // namespace
} // namespace pellor
