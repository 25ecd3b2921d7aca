// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ModInfo.h"

#include "core/FileSystemService.h"
#include "support/TempPrefix.h"
#include "ui/text/ModInfoTexts.h"

#include <filesystem>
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

// The details panel's texts for a file of these contents.
ModInfoTexts parseModInfo(std::string_view bytes) {
    return modInfoTexts(parseModInfoFile(bytes));
}

// Texts expected when the parser finds no usable value. A missing Author, Description or Version
// line and a blank one give the same text.
const std::string NoAuthor = "(File does not contain author)";
const std::string NoDescription = "(File does not contain description)";
const std::string NoVersion = "(File does not contain version number)";
const std::string NoOther = "(File does not contain 'other')";
// Other and Other Heading tell blank from missing. A blank Other line gives this text, while no
// Other line at all gives NoOther. A missing heading gives "Other: " and a blank one gives
// BlankHeading.
const std::string BlankOther = "(File does not contain Other)";
const std::string BlankHeading = "(File does not contain OtherHeading)";

// What parsing an empty file yields, and the base for the helpers below: each changes one field,
// so a comparison also proves that the other four kept their defaults. The initializer order is
// Author, Description, Version, Other, OtherHeading.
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
    // Inputs are raw single-byte text and the expected values are UTF-8, so the last case also
    // checks decoding: byte E9 becomes é, 80 becomes € and 81 becomes the control character
    // U+0081. Just one space after the colon belongs to the prefix: of the four in "Author:    Bob
    // " three stay in the value, as do the trailing ones. A value made up of spaces alone counts
    // as blank.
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
        // The loop runs through all cases even after a mismatch, so the input is printed to show
        // which one failed.
        EXPECT_EQ(parseModInfo(bytes), expected) << testing::PrintToString(bytes);
    }
}

TEST(ModInfo, ParsesHugeInputInOnePass) {
    std::string longLine = "Author: " + std::string(1'000'000, 'x');
    EXPECT_EQ(parseModInfo(longLine).Author.size(), 1'000'000u);

    // Builds 200,000 author lines, with LF, CRLF and CR mixed between them, which adds empty
    // lines. The last index is 199999, and the last author line must win.
    std::string many;
    for (int i = 0; i < 200'000; ++i) {
        many += "Author: a" + std::to_string(i) + "\n\r\n\r";
    }
    EXPECT_EQ(parseModInfo(many).Author, "a199999");
}

// Nine lines are five fields with four empty lines between them. The heading is passed and written
// before Other, although ModInfoTexts holds it after Other, so keep the two orders apart when
// adding cases.
TEST(ModInfo, FormatsTheNineLines) {
    std::string bytes;
    ASSERT_TRUE(formatModInfo("", "", "", "", "", bytes).ok());
    EXPECT_EQ(bytes, "Author: \r\n\r\nDescription: \r\n\r\nVersion: \r\n\r\nOther Heading: "
                     "\r\n\r\nOther: \r\n");
    // The field lines take 10 + 15 + 11 + 17 + 9 = 62 bytes with their line ends, and the four
    // empty lines add 8.
    EXPECT_EQ(bytes.size(), 70u);
    EXPECT_EQ(parseModInfo(bytes),
              (ModInfoTexts{NoAuthor, NoDescription, NoVersion, BlankOther, BlankHeading}));

    // The same buffer is used again, so the exact comparison also shows that the earlier content
    // is replaced, not appended to. Outer spaces in the author survive the round trip.
    ASSERT_TRUE(formatModInfo(" Tom && Jerry ", "A mod", "1.0", "Credits", "café €", bytes).ok());
    EXPECT_EQ(bytes, "Author:  Tom && Jerry \r\n\r\nDescription: A mod\r\n\r\nVersion: "
                     "1.0\r\n\r\nOther Heading: Credits\r\n\r\nOther: caf\xE9 \x80\r\n");
    EXPECT_EQ(parseModInfo(bytes),
              (ModInfoTexts{" Tom && Jerry ", "A mod", "1.0", "café €", "Credits"}));
}

// Values with line breaks do not survive a round trip. The formatter does not escape them, so the
// parser sees "second" as an unknown line and drops it, and "Author: Eve" as a real field that
// overrides Bob.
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
    // The macron letter has no byte in the single-byte encoding. The call must name the character,
    // its code point and the field, and must leave the output buffer as it was.
    const Status status = formatModInfo("Bob", "Te reo Māori", "", "", "", bytes);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.reason().find("'ā' (U+0101)"), std::string::npos) << status.reason();
    EXPECT_NE(status.reason().find("Description"), std::string::npos) << status.reason();
    EXPECT_EQ(bytes, "old");
}

// The bytes of a UTF-16 text with its byte-order mark.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// Today's editors write UTF-8, some with a byte-order mark, and UTF-16 with
// one; older ones cp1252. Each is read as what it is, and the nine lines the
// editor writes come back in that encoding, byte for byte.
TEST(ModInfo, ReadsEachEncodingAndWritesItBack) {
    const std::string nine = "Author: Zoë 𝄞\r\n\r\nDescription: 日本\r\n\r\nVersion: 1\r\n\r\n"
                             "Other Heading: h\r\n\r\nOther: “o”\r\n";
    const std::u16string nine16 =
        u"Author: Zoë 𝄞\r\n\r\nDescription: 日本\r\n\r\nVersion: 1\r\n\r\n"
        u"Other Heading: h\r\n\r\nOther: “o”\r\n";
    const ModInfoTexts texts{"Zoë 𝄞", "日本", "1", "“o”", "h"};
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
    };
    const std::vector<Case> cases{
        {"UTF-8", nine, TextEncoding::Utf8},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + nine, TextEncoding::Utf8WithMark},
        {"UTF-16 LE", utf16(nine16, false), TextEncoding::Utf16Le},
        {"UTF-16 BE", utf16(nine16, true), TextEncoding::Utf16Be},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseModInfo(c.bytes), texts);
        const ModInfoFile file = parseModInfoFile(c.bytes);
        EXPECT_EQ(file.encoding, c.encoding);
        EXPECT_EQ(file.Author, "Zoë 𝄞");
        std::string bytes;
        ASSERT_TRUE(formatModInfo(*file.Author, *file.Description, *file.Version,
                                  *file.OtherHeading, *file.Other, bytes, file.encoding)
                        .ok());
        EXPECT_EQ(bytes, c.bytes);
    }

    // Not UTF-8, or ASCII alone: cp1252 as before, and written so.
    EXPECT_EQ(parseModInfoFile("Author: Zo\xEB\r\n").encoding, TextEncoding::Cp1252);
    EXPECT_EQ(parseModInfoFile("Author: Bob\r\n").encoding, TextEncoding::Cp1252);
    EXPECT_EQ(parseModInfoFile("Author: Bob\r\n\xC3").encoding, TextEncoding::Cp1252);
    EXPECT_EQ(parseModInfo("Author: Zo\xEB\r\nOther: \xC3\xA9"),
              (ModInfoTexts{"Zoë", NoDescription, NoVersion, "Ã©", "Other: "}));
}

// What no encoding holds as written: read with nothing lost where it can
// be, and never written so that it reads back as other texts.
TEST(ModInfo, TextsThatFitNoEncodingAsWritten) {
    // A stray byte after the UTF-8 mark is its cp1252 character; a lone
    // surrogate and an odd last byte of UTF-16 are U+FFFD.
    EXPECT_EQ(parseModInfo("\xEF\xBB\xBF"
                           "Author: Zo\xEB \xC3\xA9\r\n")
                  .Author,
              "Zoë é");
    EXPECT_EQ(parseModInfo(utf16(u"Author: a\xD800z\r\n", false) + "x").Author, "a\uFFFDz");
    EXPECT_EQ(parseModInfo(utf16(u"Version: 2", true) + "\x01").Version, "2\uFFFD");

    // cp1252 bytes that would read as UTF-8 ("Ã©" is C3 A9) go out as UTF-8
    // with its mark; cp1252 still refuses what it cannot hold.
    std::string bytes;
    ASSERT_TRUE(formatModInfo("Ã©", "", "", "", "", bytes, TextEncoding::Cp1252).ok());
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF"
                                  "Author: \xC3\x83\xC2\xA9\r\n"));
    EXPECT_EQ(parseModInfo(bytes).Author, "Ã©");
    ASSERT_TRUE(formatModInfo("Ã", "", "", "", "", bytes, TextEncoding::Cp1252).ok());
    EXPECT_TRUE(bytes.starts_with("Author: \xC3\r\n"));
    EXPECT_FALSE(formatModInfo("日本", "", "", "", "", bytes, TextEncoding::Cp1252).ok());
    EXPECT_TRUE(formatModInfo("日本", "", "", "", "", bytes, TextEncoding::Utf16Le).ok());
}

class ModInfoFileTest : public ::testing::Test {
protected:
    // Must stay declared before files and mod, because members are initialized in declaration
    // order and both are built from it.
    test::TempPrefix prefix;
    FileSystemService files{PathMapper(prefix.path())};
    const std::string pellor{test::TempPrefix::PellorDirectory};
    const std::filesystem::path mod = prefix.modsHost() / "Borg Mod";

    void SetUp() override { std::filesystem::create_directories(mod); }
    ModInfoTexts read() const { return modInfoTexts(readModInfo(files, pellor, "Borg Mod")); }
};

TEST_F(ModInfoFileTest, PresentInAnyLetterCaseButNotHidden) {
    EXPECT_EQ(read(), modInfoNotPresent());
    EXPECT_EQ(modInfoTexts(readModInfo(files, pellor, "No Such Mod")), modInfoNotPresent());

    test::TempPrefix::writeFile(mod / "MODINFO.TXT", "Author: Bob\r\n");
    EXPECT_EQ(read(), withAuthor("Bob"));

    test::TempPrefix::setHidden(mod / "MODINFO.TXT");
    EXPECT_EQ(read(), modInfoNotPresent());
    test::TempPrefix::setHidden(mod / "MODINFO.TXT", false);
    test::TempPrefix::setDosAttributes(mod / "MODINFO.TXT", 0x4); // system
    EXPECT_EQ(read(), modInfoNotPresent());

    std::filesystem::remove(mod / "MODINFO.TXT");
    std::filesystem::create_directory(mod / "ModInfo.txt");
    EXPECT_EQ(read(), modInfoNotPresent());
}

// The editor's view of the file: the values as they stand, none for a
// missing line, and the encoding; no file is a new one in cp1252.
TEST_F(ModInfoFileTest, ReadsTheValuesAndTheEncoding) {
    EXPECT_EQ(readModInfoFile(files, pellor, "Borg Mod"), ModInfoFile{});
    test::TempPrefix::writeFile(mod / "modinfo.txt",
                                utf16(u"Author: Zoë\r\nVersion:   \r\n", false));
    ModInfoFile expected;
    expected.Author = "Zoë";
    expected.Version = "  ";
    expected.encoding = TextEncoding::Utf16Le;
    EXPECT_EQ(readModInfoFile(files, pellor, "Borg Mod"), expected);
    EXPECT_EQ(read().Author, "Zoë");
}

TEST_F(ModInfoFileTest, ReadsAFileWithLinuxLineEnds) {
    test::TempPrefix::writeFile(mod / "ModInfo.txt", "Author: Bob\nVersion: 2\nOther: x\n");
    EXPECT_EQ(read(), (ModInfoTexts{"Bob", NoDescription, "2", "x", "Other: "}));
}

TEST_F(ModInfoFileTest, WritesTheFileAndReadsItBack) {
    ASSERT_TRUE(writeModInfo(files, pellor, "Borg Mod", "", "", "", "", "").ok());
    // The same 70 bytes as the empty result of formatModInfo, so nothing is added on the way to
    // disk.
    EXPECT_EQ(std::filesystem::file_size(mod / "ModInfo.txt"), 70u);
    EXPECT_EQ(read(), (ModInfoTexts{NoAuthor, NoDescription, NoVersion, BlankOther, BlankHeading}));

    const Status status =
        writeModInfo(files, pellor, "Borg Mod", "René", "5 € each", "1\u0081", "Notes", "&&");
    ASSERT_TRUE(status.ok()) << status.reason();
    const std::string bytes = test::TempPrefix::readFile(mod / "ModInfo.txt");
    EXPECT_NE(bytes.find("Author: Ren\xE9\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Description: 5 \x80 each\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Version: 1\x81\r\n"), std::string::npos);
    // Other and the heading appear swapped against the write call because the struct order differs
    // from the parameter order.
    EXPECT_EQ(read(), (ModInfoTexts{"René", "5 € each", "1\u0081", "&&", "Notes"}));
}

TEST_F(ModInfoFileTest, WriteReplacesAFileStoredInOtherLetterCase) {
    test::TempPrefix::writeFile(mod / "modinfo.txt", "Author: Old\r\n");
    ASSERT_TRUE(writeModInfo(files, pellor, "Borg Mod", "New", "", "", "", "").ok());
    // Listing the folder catches a second file, which a case-sensitive file system would allow
    // beside the first. The existing name must be kept and just the content replaced.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mod)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"modinfo.txt"});
    EXPECT_EQ(read().Author, "New");
}

TEST_F(ModInfoFileTest, AFailedWriteLeavesTheOldFile) {
    const std::string old = "Author: Bob\r\n";
    test::TempPrefix::writeFile(mod / "ModInfo.txt", old);
    // The version cannot be encoded, so the write must fail before the existing file is changed.
    const Status status = writeModInfo(files, pellor, "Borg Mod", "Bob", "", "ō", "", "");
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.reason().find("'ō' (U+014D)"), std::string::npos) << status.reason();
    EXPECT_EQ(test::TempPrefix::readFile(mod / "ModInfo.txt"), old);

    // A mod folder that does not exist is a failure with a reason to show, whereas reading from
    // one gives the not-found texts.
    const Status missing = writeModInfo(files, pellor, "No Such Mod", "Bob", "", "", "", "");
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.reason().empty());
}

} // namespace
} // namespace pellor
