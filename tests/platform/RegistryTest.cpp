// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Registry.h"

#include "support/CrLf.h"
#include "support/TempPrefix.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace pellor {
namespace {

using test::TempPrefix;
using test::withCrLf;

constexpr std::string_view Default = "(default)";
const std::string GameKey(TempPrefix::GameKey);

// A key section as Wine writes it: the path with doubled backslashes, a time stamp.
std::string section(std::string_view path) {
    std::string out = "[";
    for (char c : path) {
        out += c;
        if (c == '\\') {
            out += '\\';
        }
    }
    return out + "] 1700000000\n#time=1d9e0a1b2c3d4e5\n";
}

struct RegCase {
    const char* what;
    std::string body;
    std::string expected;
    bool win64 = false;
    std::string key = GameKey;
    std::string value = "INSTALLPATH";
};

std::string inGameKey(std::string_view lines) {
    return section(GameKey) + std::string(lines);
}

std::vector<RegCase> regCases() {
    const std::string def(Default);
    const std::string wow = "Software\\Wow6432Node\\Activision\\Star Trek Armada II\\v1.0";
    const std::string bothKeys =
        section(wow) + "\"INSTALLPATH\"=\"wow\"\n" + inGameKey("\"INSTALLPATH\"=\"plain\"\n");
    return {
        {"REG_SZ", inGameKey("\"INSTALLPATH\"=\"C:\\\\Games\\\\A2\"\n"), "C:\\Games\\A2"},
        {"str: is REG_SZ", inGameKey("\"INSTALLPATH\"=str:\"C:\\\\A2\"\n"), "C:\\A2"},
        {"empty REG_SZ", inGameKey("\"INSTALLPATH\"=\"\"\n"), ""},
        {"REG_EXPAND_SZ", inGameKey("\"INSTALLPATH\"=str(2):\"C:\\\\A2\"\n"), def},
        {"REG_MULTI_SZ", inGameKey("\"INSTALLPATH\"=str(7):\"C:\\\\A2\\0\"\n"), def},
        {"REG_DWORD", inGameKey("\"INSTALLPATH\"=dword:0000001f\n"), def},
        {"REG_BINARY", inGameKey("\"INSTALLPATH\"=hex:41,00,00,00\n"), def},
        {"hex(2)", inGameKey("\"INSTALLPATH\"=hex(2):41,00,00,00\n"), def},
        {"unknown type", inGameKey("\"INSTALLPATH\"=str(1):\"A\"\n"), def},
        {"hex(1) is REG_SZ", inGameKey("\"INSTALLPATH\"=hex(1):41,00,32,00\n"), "A2"},
        {"hex(1) continued",
         inGameKey("\"INSTALLPATH\"=hex(1):43,00,3a,00,\\\n  5c,00,41,00,\\\n  32,00\n"), "C:\\A2"},
        {"hex(1) cut at NUL", inGameKey("\"INSTALLPATH\"=hex(1):41,00,00,00,42,00\n"), "A"},
        {"hex(1) non-BMP and lone surrogate",
         inGameKey("\"INSTALLPATH\"=hex(1):3d,d8,00,de,3d,d8,41,00\n"), "\U0001F600\uFFFDA"},
        {"hex(1) continuation at end of file", inGameKey("\"INSTALLPATH\"=hex(1):41,00,\\\n"), def},
        {"NUL inside REG_SZ", inGameKey("\"INSTALLPATH\"=\"abc\\0def\"\n"), "abc"},
        {"escapes",
         inGameKey(R"("INSTALLPATH"="\"q\"\\\a\b\t\n\v\f\r\e\z\x")"
                   "\n"),
         "\"q\"\\\a\b\t\n\v\f\r\x1bzx"},
        {"octal and hex escapes",
         inGameKey(R"("INSTALLPATH"="\101\1012\x41\x00e9f\x20ac")"
                   "\n"),
         "AA2A\u00e9f\u20ac"},
        {"surrogate pair escapes",
         inGameKey(R"("INSTALLPATH"="\xd83d\xde00!")"
                   "\n"),
         "\U0001F600!"},
        {"lone surrogate escape",
         inGameKey(R"("INSTALLPATH"="\xdc00\xd800")"
                   "\n"),
         "\uFFFD\uFFFD"},
        {"raw UTF-8", inGameKey("\"INSTALLPATH\"=\"C:\\\\Caf\u00e9 \U0001F600\"\n"),
         "C:\\Caf\u00e9 \U0001F600"},
        {"broken escape at line end", inGameKey("\"INSTALLPATH\"=\"abc\\\n"), def},
        {"unterminated string", inGameKey("\"INSTALLPATH\"=\"abc\n"), def},
        {"missing key", section("Software\\Activision\\Other") + "\"INSTALLPATH\"=\"x\"\n", def},
        {"parent key only", section("Software\\Activision") + "\"INSTALLPATH\"=\"x\"\n", def},
        {"missing value", inGameKey("\"Version\"=\"1.0\"\n"), def},
        {"value before any key", "\"INSTALLPATH\"=\"x\"\n", def},
        {"later duplicate wins",
         inGameKey("\"INSTALLPATH\"=\"one\"\n") + section("Software\\X") +
             "\"INSTALLPATH\"=\"other key\"\n" + inGameKey("\"INSTALLPATH\"=\"two\"\n"),
         "two"},
        {"default value @", inGameKey("@=\"dflt\"\n\"INSTALLPATH\"=\"x\"\n"), "dflt", false,
         GameKey, ""},
        {"spaces around =", inGameKey("  \"INSTALLPATH\" = \"x\"\n"), "x"},
        {"names in other letter case",
         "[software\\\\ACTIVISION\\\\star trek armada ii\\\\V1.0] 1\n\"InstallPath\"=\"x\"\n", "x"},
        {"non-ASCII names in other letter case",
         section("Software\\\u00c4rger\u0416") + "\"\u00c9t\u00e9\"=\"x\"\n", "x", false,
         "SOFTWARE\\\u00e4RGER\u0436", "\u00e9T\u00c9"},
        {"escaped non-ASCII key name", "[Software\\\\\\xc4rger] 1\n\"v\"=\"x\"\n", "x", false,
         "software\\\u00e4rger", "V"},
        {"escaped brackets in key name", "[Software\\\\A\\[1\\]] 1\n\"v\"=\"x\"\n", "x", false,
         "Software\\A[1]", "v"},
        // A value name in another key is only skipped, never decoded: it
        // must end where its decoding would, here at the second quote, so
        // that its hex data takes the next line (the game's key) with it.
        {"an escaped quote in another key's value name",
         section("Software\\Other") + "\"a\\\"b\"=hex:00,\\\n" +
             inGameKey("\"INSTALLPATH\"=\"x\"\n"),
         def},
        {"win64 takes Wow6432Node first", bothKeys, "wow", true},
        {"win32 ignores Wow6432Node", bothKeys, "plain", false},
        {"win64 falls back to the plain key", inGameKey("\"INSTALLPATH\"=\"plain\"\n"), "plain",
         true},
        {"win32 does not see a Wow6432Node value", section(wow) + "\"INSTALLPATH\"=\"wow\"\n", def,
         false},
        {"win64 Wow6432Node value of the wrong type decides",
         section(wow) + "\"INSTALLPATH\"=dword:00000001\n" +
             inGameKey("\"INSTALLPATH\"=\"plain\"\n"),
         def, true},
    };
}

TEST(RegistryTest, SystemRegCases) {
    TempPrefix prefix;
    for (const RegCase& c : regCases()) {
        SCOPED_TRACE(c.what);
        prefix.writeSystemReg(c.body, c.win64);
        EXPECT_EQ(
            readRegistryString(prefix.path(), RegistryRoot::LocalMachine, c.key, c.value, Default),
            c.expected);
    }
}

// A text given in pieces, cut anywhere (between a CR and its LF too),
// reads as the whole text does.
TEST(RegistryTest, TextInPiecesReadsAsWhole) {
    TempPrefix prefix;
    for (const RegCase& c : regCases()) {
        SCOPED_TRACE(c.what);
        prefix.writeSystemReg(c.body, c.win64);
        std::ifstream file(prefix.path() / "system.reg", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (const std::string& form : {text, withCrLf(text)}) {
            for (const std::size_t size : {1u, 2u, 3u, 7u, 64u}) {
                SCOPED_TRACE(size);
                RegistryValueReader reader(c.key, c.value);
                for (std::size_t at = 0; at < form.size(); at += size) {
                    reader.take(std::string_view(form).substr(at, size));
                }
                EXPECT_EQ(reader.value(Default), c.expected);
            }
        }
    }
}

// The file is read in pieces of 64 KiB: the game's key and its value read
// the same wherever a piece ends in them.
TEST(RegistryTest, KeyAcrossTheFilesPieces) {
    TempPrefix prefix;
    prefix.writeSystemReg("");
    const std::size_t header = std::filesystem::file_size(prefix.path() / "system.reg");
    std::string filler = section("Software\\Filler");
    while (filler.size() < 60'000) {
        filler += "\"Data\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,\\\n  10,11\n";
    }
    const std::string game = inGameKey("\"INSTALLPATH\"=hex(1):43,00,3a,00,\\\n  5c,00,41,00\n");
    constexpr std::size_t Piece = 65'536;
    for (std::size_t start = Piece - game.size() - 1; start <= Piece + 1; ++start) {
        prefix.writeSystemReg(filler + std::string(start - header - filler.size(), '\n') + game);
        EXPECT_EQ(readRegistryString(prefix.path(), RegistryRoot::LocalMachine, GameKey,
                                     "INSTALLPATH", Default),
                  "C:\\A")
            << start;
    }
}

TEST(RegistryTest, ReadsTheInstallPathThePrefixHelperWrites) {
    TempPrefix prefix;
    prefix.setInstallPath(TempPrefix::GameDirectory);
    EXPECT_EQ(
        readRegistryString(prefix.path(), RegistryRoot::LocalMachine, GameKey, "INSTALLPATH", ""),
        TempPrefix::GameDirectory);
}

TEST(RegistryTest, HeaderMustBeWineVersion2) {
    const std::string body = section(GameKey) + "\"INSTALLPATH\"=\"x\"\n";
    for (const std::string header :
         {"", "WINE REGISTRY Version 1", "\xEF\xBB\xBFWINE REGISTRY Version 2",
          "WINE REGISTRY Version 2 ", "REGEDIT4"}) {
        SCOPED_TRACE(header);
        EXPECT_EQ(readRegString(header + "\n" + body, GameKey, "INSTALLPATH", Default), Default);
    }
    EXPECT_EQ(readRegString("WINE REGISTRY Version 2\n" + body, GameKey, "INSTALLPATH", Default),
              "x");
}

TEST(RegistryTest, CrLfLineEnds) {
    const std::string text = "WINE REGISTRY Version 2\r\n;; comment\r\n#arch=win64\r\n\r\n"
                             "[Software\\\\Wow6432Node\\\\Vendor] 1\r\n#time=1\r\n"
                             "\"Path\"=\"C:\\\\A\"\r\n"
                             "\"Hex\"=hex(1):43,00,\\\r\n  3a,00\r\n";
    EXPECT_EQ(readRegString(text, "Software\\Vendor", "Path", Default), "C:\\A");
    EXPECT_EQ(readRegString(text, "Software\\Vendor", "Hex", Default), "C:");
}

TEST(RegistryTest, UnreadableFileGivesDefault) {
    TempPrefix prefix;
    std::filesystem::remove(prefix.path() / "system.reg");
    EXPECT_EQ(readRegistryString(prefix.path(), RegistryRoot::LocalMachine, GameKey, "INSTALLPATH",
                                 Default),
              Default);
    std::filesystem::create_directory(prefix.path() / "system.reg");
    EXPECT_EQ(readRegistryString(prefix.path(), RegistryRoot::LocalMachine, GameKey, "INSTALLPATH",
                                 Default),
              Default);
    // A pipe is never waited on (nobody writes to this one).
    std::filesystem::remove(prefix.path() / "system.reg");
    ASSERT_EQ(mkfifo((prefix.path() / "system.reg").c_str(), 0600), 0);
    EXPECT_EQ(readRegistryString(prefix.path(), RegistryRoot::LocalMachine, GameKey, "INSTALLPATH",
                                 Default),
              Default);
}

TEST(RegistryTest, HugeValueLines) {
    const std::string head = "WINE REGISTRY Version 2\n" + section(GameKey);
    const std::size_t units = 10'000'000 / 6;

    std::string escaped = head + "\"INSTALLPATH\"=\"";
    for (std::size_t i = 0; i < units; ++i) {
        escaped += "\\x0041";
    }
    escaped += "\"\n";
    EXPECT_EQ(readRegString(escaped, GameKey, "INSTALLPATH", Default), std::string(units, 'A'));

    std::string hex = head + "\"INSTALLPATH\"=hex(1):";
    for (std::size_t i = 0; i < units; ++i) {
        hex += "42,00,";
    }
    hex += "\n";
    EXPECT_EQ(readRegString(hex, GameKey, "INSTALLPATH", Default), std::string(units, 'B'));

    // The same length in a name that never closes.
    EXPECT_EQ(
        readRegString(head + "\"" + std::string(10'000'000, '\\'), GameKey, "INSTALLPATH", Default),
        Default);
}

TEST(RegistryTest, EveryTruncationIsHandled) {
    const std::string text = "WINE REGISTRY Version 2\n#arch=win64\n" + section(GameKey) +
                             "\"A\"=\"\\xd83d\\xde00\\101\\\"\"\n"
                             "\"INSTALLPATH\"=hex(1):41,00,\\\n  42,00\n";
    for (std::size_t n = 0; n <= text.size(); ++n) {
        const std::string result =
            readRegString(std::string_view(text).substr(0, n), GameKey, "INSTALLPATH", Default);
        EXPECT_TRUE(result == Default || result.empty() || result == "A" || result == "AB")
            << n << ": " << result;
    }
    EXPECT_EQ(readRegString(text, GameKey, "INSTALLPATH", Default), "AB");
}

} // namespace
} // namespace pellor
