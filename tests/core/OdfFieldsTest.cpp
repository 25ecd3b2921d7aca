// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/OdfFields.h"

#include "core/FileSystemService.h"
#include "support/TempPrefix.h"
#include "ui/text/OdfTexts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pellor {
namespace {

// The lines the analyzer and pellor-cli odf show for a file's contents.
OdfFieldTexts parsedTexts(std::string_view bytes) {
    return odfFieldTexts(parseOdfFields(bytes));
}

OdfFieldTexts absentTexts() {
    OdfFieldTexts texts;
    for (std::size_t i = 0; i < OdfFieldCount; ++i) {
        const std::string key(odfFields()[i].key);
        texts[i] = key + " = (File does not contain '" + key + "')";
    }
    return texts;
}

TEST(OdfFields, TableHoldsTheTenFieldsInLabelOrder) {
    const auto& fields = odfFields();
    const std::vector<std::string_view> keys = {
        "unitName",      "race",      "buildTime",   "officerCost", "crewCost",
        "dilithiumCost", "metalCost", "latinumCost", "maxHealth",   "shieldRate"};
    for (std::size_t i = 0; i < OdfFieldCount; ++i) {
        EXPECT_EQ(fields[i].key, keys[i]);
    }
    EXPECT_EQ(absentTexts()[2], "buildTime = (File does not contain 'buildTime')");
}

TEST(OdfFields, ReadsKeyLines) {
    struct Case {
        std::string bytes;
        std::size_t field;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"unitName = \"Akira\"\r\nrace = federation\r\n", 0, "unitName = \"Akira\""},
        {"unitName = \"Akira\"\r\nrace = federation\r\n", 1, "race = federation"},
        {"unitName =Akira", 0, "unitName = kira"}, // one character after "=" is dropped
        {"unitName =", 0, "unitName = "},
        {"unitName = ", 0, "unitName = "},
        {"race = a\r\nrace = b", 1, "race = b"},
        {"maxHealth = 300 // hull\t ", 8, "maxHealth = 300 // hull\t "},
        {"shieldRate = 4\nmetalCost = 950\rcrewCost = 20", 4, "crewCost = 20"},
        {"shieldRate = 4\nmetalCost = 950\rcrewCost = 20", 6, "metalCost = 950"},
        {"shieldRate = 4\nmetalCost = 950\rcrewCost = 20", 9, "shieldRate = 4"},
        {"unitName = \"Vulcan D'\xE9lan\"", 0, "unitName = \"Vulcan D'élan\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsedTexts(c.bytes)[c.field], c.text) << testing::PrintToString(c.bytes);
    }
}

TEST(OdfFields, OtherLinesAreNotKeyLines) {
    EXPECT_EQ(parsedTexts(""), absentTexts());
    EXPECT_EQ(parsedTexts(" unitName = x\r\nBuildTime = 5\r\nrace= borg\r\nrace  = "
                          "borg\r\nunitname = x\r\nunitName"),
              absentTexts());
}

TEST(OdfFields, ReadsAFileByWindowsOrHostPath) {
    test::TempPrefix prefix;
    const FileSystemService files{PathMapper(prefix.path())};
    const auto file =
        test::TempPrefix::writeFile(prefix.modsHost() / "Borg" / "odf" / "ships" / "bcube.odf",
                                    "unitName = \"Cube\"\nrace = borg\n");
    const std::string windows =
        std::string(test::TempPrefix::PellorDirectory) + "\\mods\\Borg\\ODF\\Ships\\BCUBE.odf";
    for (const std::string& path : {windows, file.string()}) {
        const OdfFieldTexts texts = odfFieldTexts(readOdfFields(files, path));
        EXPECT_EQ(texts[0], "unitName = \"Cube\"") << path;
        EXPECT_EQ(texts[1], "race = borg") << path;
        EXPECT_EQ(texts[2], absentTexts()[2]) << path;
    }
    EXPECT_EQ(odfFieldTexts(readOdfFields(files, windows + "x")), absentTexts());
}

} // namespace
} // namespace pellor
