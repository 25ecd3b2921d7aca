// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ShortName.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace pellor {
namespace {

TEST(ShortName, KnownAnswers) {
    EXPECT_EQ(wineShortName("Program Files"), "PROG~FBU");
    EXPECT_EQ(wineShortName("Activision"), "ACTI~QHY");
    EXPECT_EQ(wineShortName("Star Trek Armada II"), "STAR~42I");
    EXPECT_EQ(wineShortName("My Documents"), "MY_D~D41");
}

TEST(ShortName, LegalNamesStayAsTheyAre) {
    for (const char* name : {"Games", "odf", "ModInfo.txt", "fdestroy.odf", "ABCDEFGH.TXT", "a.b",
                             "file~1.txt", "x-y_z.1", ".", "..", "12345678"}) {
        EXPECT_EQ(wineShortName(name), name);
    }
}

// The hash is pinned by the known answers; here the part around it: "?"
// stands for one hash character.
TEST(ShortName, HashedNamesAreBuiltFromBaseAndExtension) {
    struct Case {
        const char* name;
        const char* shape;
    };
    const Case cases[] = {
        {"ABCDEFGHI", "ABCD~???"},                // base too long
        {"abcdefgh.html", "ABCD~???.HTM"},        // extension too long, cut to three
        {"archive.tar.gz", "ARCH~???.GZ"},        // the last dot starts the extension
        {"a.b.c", "AB~~~???.C"},                  // dots of the base are skipped
        {".profile", "PROF~???"},                 // a leading dot starts no extension
        {"..foo", "FOO~~???"},                    // nor do several
        {"name.", "NAME~???"},                    // nor a dot at the end
        {"x+y.txt", "X_Y~~???.TXT"},              // forbidden characters become "_"
        {"a b;c=d", "A_B_~???"},                  //
        {"ab[1].o,f", "AB_1~???.O_F"},            //
        {"Ünïcode.txt", "_N_C~???.TXT"},          // non-ASCII becomes "_"
        {"\xF0\x9F\x98\x80.txt", "__~~~???.TXT"}, // two UTF-16 units, two "_"
        {"lower case.txt", "LOWE~???.TXT"},       // upper-cased
    };
    for (const Case& c : cases) {
        const std::string shortName = wineShortName(c.name);
        const std::string shape = c.shape;
        ASSERT_EQ(shortName.size(), shape.size()) << c.name << " gave " << shortName;
        for (std::size_t i = 0; i < shape.size(); ++i) {
            if (shape[i] == '?') {
                EXPECT_NE(std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345").find(shortName[i]),
                          std::string::npos)
                    << c.name << " gave " << shortName;
            } else {
                EXPECT_EQ(shortName[i], shape[i]) << c.name << " gave " << shortName;
            }
        }
    }
}

TEST(ShortName, HashIgnoresLetterCaseAlsoBeyondAscii) {
    EXPECT_EQ(wineShortName("PROGRAM FILES"), "PROG~FBU");
    EXPECT_EQ(wineShortName("Ärger mit Öl.txt"), wineShortName("äRGER MIT öL.TXT"));
    EXPECT_NE(wineShortName("Program Files"), wineShortName("Program Filez"));
}

// The hash takes each unit in Wine's lower case, which leaves these letters
// as they are where the Unicode rules would lower them (answers of Wine 8).
TEST(ShortName, HashLowersLettersAsWineDoes) {
    const std::pair<const char*, const char*> cases[] = {
        {"\u0130stanbul Mods", "_STA~NEK"}, {"Dru\u01C5ba Ships", "DRU_~5RF"},
        {"\u212Aelvin Fleet", "_ELV~OC3"},  {"\u2126mega Station", "_MEG~J0I"},
        {"\u212Bngstrom Maps", "_NGS~H4F"}, {"Stra\u1E9Ee Sounds", "STRA~FXF"},
        {"Phi\u03F4 Textures", "PHI_~CEJ"}, {"\u01C8ubljana", "_UBL~VQZ"},
        {"\u01CBeko", "_EKO~NN4"},          {"\u01F2wonk", "_WON~IWI"},
        {"\u00C4rger Mods", "_RGE~KED"},
    };
    for (const auto& [name, shortName] : cases) {
        EXPECT_EQ(wineShortName(name), shortName) << name;
    }
}

} // namespace
} // namespace pellor
