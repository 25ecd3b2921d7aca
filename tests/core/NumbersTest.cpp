// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Numbers.h"

#include "core/FileSystemService.h"
#include "support/TempPrefix.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pellor {
namespace {

TEST(Numbers, RoundToHalvesUp) {
    EXPECT_EQ(roundTo(0.125, 2), 0.13);
    EXPECT_EQ(roundTo(1.005, 2), 1.0); // 1.005 is stored just below
    EXPECT_EQ(roundTo(2.5, 0), 3.0);
    EXPECT_EQ(roundTo(-2.5, 0), -2.0);
    EXPECT_EQ(roundTo(-0.125, 2), -0.12);
    EXPECT_EQ(roundTo(1234.5, -2), 1200.0);
    EXPECT_EQ(roundTo(0.009765625, 2), 0.01);
}

TEST(Numbers, FormatsTheShortestForm) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "0"},
        {-0.0, "0"},
        {100.0, "100"},
        {0.1, "0.1"},
        {1.02, "1.02"},
        {-3.25, "-3.25"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456789.0, "123456789"},
        {0.1 + 0.2, "0.3"},
        {2.0 / 3.0, "0.666666666666667"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(formatNumber(value, '.'), text) << value;
    }
    EXPECT_EQ(formatNumber(1.5, ','), "1,5");
    EXPECT_EQ(formatNumber(1234567.25, ','), "1234567,25");
}

TEST(Numbers, SizeTexts) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0 KB"},          {10, "0.01 KB"},        {1'536, "1.5 KB"},
        {2'048, "2 KB"},      {102'400, "100 KB"},    {102'401, "0.1 MB"},
        {153'600, "0.15 MB"}, {1'048'576, "1.02 MB"}, {5'000'000'000, "4882.81 MB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(sizeText(bytes, '.'), text) << bytes;
    }
    EXPECT_EQ(sizeText(153'600, ','), "0,15 MB");
}

TEST(Numbers, DecimalSeparatorFollowsTheLocale) {
    EXPECT_EQ(localeDecimalSeparator(), '.'); // the C locale of a fresh process
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no German locale installed";
    }
    EXPECT_EQ(localeDecimalSeparator(), ',');
    // The text form does not depend on the C locale.
    EXPECT_EQ(formatNumber(1.5, '.'), "1.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Numbers, CountsFilesDirectlyInTheKnownFolders) {
    test::TempPrefix prefix;
    const FileSystemService files{PathMapper(prefix.path())};
    const auto mod = prefix.modsHost() / "Borg";
    const std::string base = std::string(test::TempPrefix::PellorDirectory) + "\\mods\\Borg";
    EXPECT_EQ(countKnownFiles(files, base), 0u);

    for (const char* name : {"ModInfo.txt", "odf/ships/a.odf", "odf/ships/b.odf",
                             "odf/stations/c.odf", "TEXTURES/RGB/t.tga", "sounds/music/m.wav",
                             // one folder under Wine, spelled twice on Linux
                             "Odf/Ships/d.odf", "ODF/ships/e.odf",
                             // not counted: unknown folders, Backup, hidden files
                             "odf/ships/old/x.odf", "Backup/odf/ships/a.odf", "extra/e.txt",
                             "odf/ships/.hidden.odf", "sounds/h.wav"}) {
        test::TempPrefix::writeFile(mod / name, "x");
    }
    test::TempPrefix::setHidden(mod / "sounds" / "h.wav");
    EXPECT_EQ(countKnownFiles(files, base), 8u);
}

} // namespace
} // namespace pellor
