// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ShortName.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace pellor {
namespace {

// Each answer is the one Wine 8 gives for that name (GetShortPathNameW, or a
// listing's short name where a path text cannot reach the name).
TEST(ShortName, HashedNamesAreWinesOwn) {
    struct Case {
        const char* name;
        const char* shortName;
    };
    const Case cases[] = {
        {"Program Files", "PROG~FBU"},
        {"Activision", "ACTI~QHY"},
        {"Star Trek Armada II", "STAR~42I"},
        {"Star Trek Armada 2 copy 45866", "STAR~42I"}, // the hash collides
        {"My Documents", "MY_D~D41"},
        {"abcdefghi", "ABCD~GDH"},         // base too long
        {"abcdefgh.html", "ABCD~EFR.HTM"}, // extension cut to three
        {"12345678.1234", "1234~NUB.123"}, //
        {"archive.tar.gz", "ARCH~5FB.GZ"}, // the last dot starts the extension
        {"aaaa.b.c.d", "AAAA~JQE.D"},      //
        {"ab.cdef", "AB~~~52F.CDE"},       // a short base is padded with "~"
        // The base keeps its dots, each as "_", up to four characters.
        {"a.b.c", "A_B~~54C.C"},
        {"a.b.cdef", "A_B~~2WQ.CDE"},
        {"a..b", "A_~~~TDW.B"},
        {"St.Trek Armada 2.0", "ST_T~ERO.0"},
        {"v1.2.3 Armada", "V1_2~51M.3_A"},
        // A leading dot starts no extension; a second dot can.
        {".profile", "_PRO~SFW"},
        {".a", "_A~~~GPU"},
        {".a.b", "_A~~~RZL.B"},
        {"..foo", "_~~~~PDZ.FOO"},
        {"...x", "__~~~AR0.X"},
        {"....", "__~~~MG2._"},
        // Nor does a dot at the end; one before it does, and the last dot
        // is then in the extension, as "_".
        {"name.", "NAME~GGC"},
        {"x.", "X_~~~YLR"},
        {"ab.", "AB_~~0PK"},
        {"a.b.", "A~~~~PBL.B_"},
        {"x.y.z.", "X_Y~~R0F.Z_"},
        {"abcdefghij.", "ABCD~24Q"},
        // Blanks and characters DOS forbids become "_", and so does any
        // character beyond ASCII.
        {"a b", "A_B~~GOE"},
        {" lead", "_LEA~IX3"},
        {"sss ", "SSS_~PNC"},
        {"x .", "X__~~5NO"},
        {"a b.c d", "A_B~~U52.C_D"},
        {"x+y.txt", "X_Y~~GTY.TXT"},
        {"AB[1].o,f", "AB_1~YHO.O_F"},
        {"Ünïcode.txt", "_N_C~LEQ.TXT"},
        {"Ärger mit Öl.txt", "_RGE~I02.TXT"},
        {"é", "_~~~~2TG"},
        {"Lower Case.TXT", "LOWE~PEJ.TXT"}, // upper-cased
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wineShortName(c.name), c.shortName) << c.name;
        EXPECT_FALSE(isLegalShortName(c.name)) << c.name;
        EXPECT_TRUE(isLegalShortName(c.shortName)) << c.shortName;
    }
}

TEST(ShortName, LegalNamesStayAsTheyAre) {
    for (const char* name :
         {"Games", "odf", "ModInfo.txt", "fdestroy.odf", "ABCDEFGH.TXT", "a.b", "A.B", "1.2",
          "file~1.txt", "a~b", "~abc", "x-y_z.1", ".", "..", "12345678"}) {
        EXPECT_EQ(wineShortName(name), name);
        EXPECT_TRUE(isLegalShortName(name)) << name;
    }
}

// A character of two UTF-16 units is two characters of the short name.
TEST(ShortName, CharactersBeyondTheBasicPlaneCountAsTwo) {
    const std::string shortName = wineShortName("\xF0\x9F\x98\x80.txt");
    ASSERT_EQ(shortName.size(), 12u) << shortName;
    EXPECT_EQ(shortName.substr(0, 5), "__~~~");
    EXPECT_EQ(shortName.substr(8), ".TXT");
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
