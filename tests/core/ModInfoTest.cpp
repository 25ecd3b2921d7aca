#include "core/ModInfo.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pellor {

// For readable failures; found by gtest through the type's namespace.
void PrintTo(const ModInfoTexts& t, std::ostream* os) {
    *os << "{" << t.Author << " | " << t.Description << " | " << t.Version << " | " << t.Other
        << " | " << t.OtherHeading << "}";
}

namespace {

const std::string NoAuthor = "(File does not contain author)";
const std::string NoDescription = "(File does not contain description)";
const std::string NoVersion = "(File does not contain version number)";
const std::string NoOther = "(File does not contain 'other')";
const std::string BlankOther = "(File does not contain Other)";
const std::string BlankHeading = "(File does not contain OtherHeading)";

ModInfoTexts missingTexts() {
    return {NoAuthor, NoDescription, NoVersion, NoOther, "Other: "};
}

ModInfoTexts withAuthor(std::string author) {
    ModInfoTexts texts = missingTexts();
    texts.Author = std::move(author);
    return texts;
}

ModInfoTexts withHeading(std::string heading) {
    ModInfoTexts texts = missingTexts();
    texts.OtherHeading = std::move(heading);
    return texts;
}

TEST(ModInfo, NotPresentTexts) {
    const std::string none = "(File 'ModInfo.txt' not found)";
    EXPECT_EQ(modInfoNotPresent(), (ModInfoTexts{none, none, none, none, "Other: "}));
}

TEST(ModInfo, ParsesFieldsAsTheReaderDefinesThem) {
    const std::vector<std::pair<std::string, ModInfoTexts>> cases = {
        {"", missingTexts()},
        {"Author: Bob", withAuthor("Bob")},
        {"Author: Bob\r\n", withAuthor("Bob")},
        // Prefixes are exact: letter case, position and the space all count.
        {"author: Bob\r\n Author: Bob\r\nAuthor:Bob\r\nAuthor:", missingTexts()},
        {"Author:    Bob  ", withAuthor("   Bob  ")},
        {"Author: \t", withAuthor("\t")}, // a tab is not a space
        {"Author: Bob\r\nAuthor: Alice", withAuthor("Alice")},
        // The last line decides even when it is blank.
        {"Author: Bob\r\nAuthor:    ", withAuthor(NoAuthor)},
        {"Author: Bob\r\nAuthor: ", withAuthor(NoAuthor)},
        {"Other Heading:    ", withHeading(BlankHeading)},
        {"Other Heading: Credits", withHeading("Credits")},
        // Lines end at a lone CR and at a lone LF too.
        {"Author: Bob\rVersion: 1.0\nOther: x", {"Bob", NoDescription, "1.0", "x", "Other: "}},
        // Fields in any order, among other lines.
        {"; notes\r\nOther: o\r\n\r\nOther Heading: h\r\nxx\r\nVersion: v\r\nDescription: "
         "d\r\n\r\nAuthor: a\r\n",
         {"a", "d", "v", "o", "h"}},
        {"Author: Tom && Jerry", withAuthor("Tom && Jerry")},
        {"Author: Ren\xE9 \x80\x81", withAuthor("René €\u0081")},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(parseModInfo(bytes), expected) << testing::PrintToString(bytes);
    }
}

TEST(ModInfo, ParsesHugeInputInOnePass) {
    std::string longLine = "Author: " + std::string(1'000'000, 'x');
    EXPECT_EQ(parseModInfo(longLine).Author.size(), 1'000'000u);

    std::string many;
    for (int i = 0; i < 200'000; ++i) {
        many += "Author: a" + std::to_string(i) + "\n\r\n\r";
    }
    EXPECT_EQ(parseModInfo(many).Author, "a199999");
}

TEST(ModInfo, FormatsTheNineLines) {
    std::string bytes;
    ASSERT_TRUE(formatModInfo("", "", "", "", "", bytes).ok());
    EXPECT_EQ(bytes, "Author: \r\n\r\nDescription: \r\n\r\nVersion: \r\n\r\nOther Heading: "
                     "\r\n\r\nOther: \r\n");
    EXPECT_EQ(bytes.size(), 70u);
    EXPECT_EQ(parseModInfo(bytes),
              (ModInfoTexts{NoAuthor, NoDescription, NoVersion, BlankOther, BlankHeading}));

    ASSERT_TRUE(formatModInfo(" Tom && Jerry ", "A mod", "1.0", "Credits", "café €", bytes).ok());
    EXPECT_EQ(bytes, "Author:  Tom && Jerry \r\n\r\nDescription: A mod\r\n\r\nVersion: "
                     "1.0\r\n\r\nOther Heading: Credits\r\n\r\nOther: caf\xE9 \x80\r\n");
    EXPECT_EQ(parseModInfo(bytes),
              (ModInfoTexts{" Tom && Jerry ", "A mod", "1.0", "café €", "Credits"}));
}

TEST(ModInfo, LineBreaksInAValueAreWrittenAsTheyAre) {
    std::string bytes;
    ASSERT_TRUE(formatModInfo("Bob", "first\r\nsecond", "1", "h", "x\r\nAuthor: Eve", bytes).ok());
    EXPECT_NE(bytes.find("Description: first\r\nsecond\r\n"), std::string::npos);
    // An author line inside Other, written last, wins.
    const ModInfoTexts texts = parseModInfo(bytes);
    EXPECT_EQ(texts.Author, "Eve");
    EXPECT_EQ(texts.Description, "first");
    EXPECT_EQ(texts.Other, "x");
}

TEST(ModInfo, FormatFailsOnACharacterTheCodePageLacks) {
    std::string bytes = "old";
    const Status status = formatModInfo("Bob", "Te reo Māori", "", "", "", bytes);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.reason().find("'ā' (U+0101)"), std::string::npos) << status.reason();
    EXPECT_NE(status.reason().find("Description"), std::string::npos) << status.reason();
    EXPECT_EQ(bytes, "old");
}

} // namespace
} // namespace pellor
