// SPDX-License-Identifier: GPL-3.0-or-later
// Core on the Windows host, in real folders: names that are no ASCII keep
// their spelling through every path core makes from a text and back (an
// install and its uninstall, a listing, an archive), since std::filesystem
// reads narrow texts in the ANSI code page there.
#include "WindowsSupport.h"
#include "core/ArchiveImport.h"
#include "core/FileSystemService.h"
#include "core/ModEngine.h"
#include "core/ModLibrary.h"
#include "platform/Libarchive.h"
#include "platform/PathText.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

namespace pellor {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempFolder;
using test::writeFile;

// "Überfall.odf" and "船.odf" written as UTF-8, as Pellor holds every text.
const std::string Umlaut = "\xC3\x9C"
                           "berfall.odf";
const std::string Ship = "\xE8\x88\xB9.odf";

TEST(PathTextWin32, UnicodeNamesRoundTripBetweenTextAndPath) {
    const std::map<std::string, std::wstring> cases{
        {Umlaut, L"\u00DCberfall.odf"},
        {Ship, L"\u8239.odf"},
        {"C:\\Spiele\\" + Umlaut, L"C:\\Spiele\\\u00DCberfall.odf"},
        {"plain.odf", L"plain.odf"},
    };
    for (const auto& [text, wide] : cases) {
        EXPECT_EQ(host::pathOf(text).native(), wide) << text;
        EXPECT_EQ(host::textOf(fs::path(wide)), text) << text;
    }
}

class CoreWin32Test : public ::testing::Test {
protected:
    CoreWin32Test() {
        fs::create_directories(gameHost());
        fs::create_directories(modsHost());
    }
    fs::path gameHost() const { return temp.path() / L"Armada II"; }
    fs::path modsHost() const { return temp.path() / L"Pellor" / L"mods"; }
    std::string gameText() const { return temp.text() + "\\Armada II"; }
    std::string pellorText() const { return temp.text() + "\\Pellor"; }
    ModEngine engine() { return ModEngine(service, gameText(), pellorText()); }

    // Every file below a folder, by its UTF-8 relative path: its bytes.
    static std::map<std::string, std::string> files(const fs::path& root) {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_regular_file()) {
                out[host::textOf(fs::relative(e.path(), root))] = readFile(e.path());
            }
        }
        return out;
    }

    TempFolder temp;
    FileSystemService service{PathMapper({})};
};

TEST_F(CoreWin32Test, InstallAndUninstallKeepUnicodeNames) {
    const fs::path ships = gameHost() / L"odf" / L"ships";
    writeFile(ships / host::pathOf(Umlaut), "game's raid");
    writeFile(ships / L"fdestroy.odf", "game's destroyer");
    const fs::path modShips = modsHost() / L"Refit" / L"odf" / L"ships";
    writeFile(modShips / host::pathOf(Umlaut), "mod's raid");
    writeFile(modShips / host::pathOf(Ship), "mod's ship");
    const auto before = files(gameHost());

    const EngineReport installed = engine().install("Refit", ModEngine::CountListed, nullptr);
    ASSERT_TRUE(installed.ok()) << installed.failureTexts().front();
    EXPECT_EQ(installed.copied, 2u);
    EXPECT_EQ(installed.saved, 1u);
    EXPECT_EQ(readFile(ships / L"\u00DCberfall.odf"), "mod's raid");
    EXPECT_EQ(readFile(ships / L"\u8239.odf"), "mod's ship");
    EXPECT_EQ(readFile(modShips.parent_path().parent_path() / L"Backup" / L"odf" / L"ships" /
                       L"\u00DCberfall.odf"),
              "game's raid");
    std::vector<std::string> listed;
    for (const DirEntry& e :
         service.list(gameText() + "\\odf\\ships\\*.odf", ListMode::FilesOnly)) {
        listed.push_back(e.name);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"fdestroy.odf", Umlaut, Ship}));

    const EngineReport uninstalled = engine().uninstall("Refit", ModEngine::CountListed, nullptr);
    ASSERT_TRUE(uninstalled.ok()) << uninstalled.failureTexts().front();
    EXPECT_EQ(files(gameHost()), before);
    EXPECT_FALSE(fs::exists(modsHost() / L"Refit" / L"Backup"));
}

// A zip of stored entries written byte by byte, as old Windows zip tools
// wrote them: a name is its bytes as given, flagged as UTF-8 or not.
struct ZipEntry {
    std::string name;
    bool utf8Flag = false;
    std::string bytes;
};

void writeStoredZip(const fs::path& zip, const std::vector<ZipEntry>& entries) {
    std::string out;
    std::string directory;
    const auto put16 = [](std::string& s, unsigned v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto put32 = [&](std::string& s, std::uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    };
    for (const ZipEntry& e : entries) {
        const auto crc = static_cast<std::uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(e.bytes.data()), static_cast<uInt>(e.bytes.size())));
        const auto size = static_cast<std::uint32_t>(e.bytes.size());
        const auto offset = static_cast<std::uint32_t>(out.size());
        const unsigned flags = e.utf8Flag ? 0x0800 : 0;
        put32(out, 0x04034B50);
        for (unsigned v : {20u, flags, 0u, 0u, 0x21u}) { // version, flags, stored, time, date
            put16(out, v);
        }
        put32(out, crc);
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<unsigned>(e.name.size()));
        put16(out, 0);
        out += e.name + e.bytes;
        put32(directory, 0x02014B50);
        for (unsigned v : {20u, 20u, flags, 0u, 0u, 0x21u}) {
            put16(directory, v);
        }
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        for (unsigned v : {static_cast<unsigned>(e.name.size()), 0u, 0u, 0u, 0u}) {
            put16(directory, v);
        }
        put32(directory, 0);
        put32(directory, offset);
        directory += e.name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054B50);
    for (unsigned v :
         {0u, 0u, static_cast<unsigned>(entries.size()), static_cast<unsigned>(entries.size())}) {
        put16(out, v);
    }
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    std::ofstream(zip, std::ios::binary) << out;
}

// A zip whose names are flagged as UTF-8 becomes a mod folder of those names.
TEST_F(CoreWin32Test, ArchiveWithUnicodeNamesBecomesAModFolder) {
    const fs::path zip = temp.path() / L"\u00DCberfall-Mod.zip";
    writeStoredZip(zip, {{"odf/ships/" + Umlaut, true, "bytes of " + Umlaut},
                         {"odf/ships/" + Ship, true, "bytes of " + Ship}});
    const ArchiveImport result =
        addModFromArchive(service, host::openWithLibarchive, pellorText(), zip);
    ASSERT_TRUE(result.ok) << result.failure;
    const std::string modName = "\xC3\x9C"
                                "berfall-Mod";
    EXPECT_EQ(result.modName, modName);
    const std::string ships = modName + "\\odf\\ships\\";
    EXPECT_EQ(files(modsHost()), (std::map<std::string, std::string>{
                                     {ships + Umlaut, "bytes of " + Umlaut},
                                     {ships + Ship, "bytes of " + Ship},
                                 }));
}

// Names without the UTF-8 flag are read in the code page they were made in,
// as on Linux: the DOS one, or cp1252 where the bytes plainly are cp1252's;
// libarchive gives Windows no bytes, so they are found by reading the names
// twice. A flagged name beside them keeps every character, also those the
// ANSI code page lacks.
TEST_F(CoreWin32Test, ZipNamesWithoutTheUtf8FlagAreReadInTheirCodePage) {
    const struct {
        const char* label;
        std::string stored;
        std::string shown;
    } cases[] = {
        {"cp437",
         "Caf\x82 \x81"
         "ber",
         "Caf\xC3\xA9 \xC3\xBC"
         "ber"},
        {"cp437 sharp s",
         "Stra\xE1"
         "e",
         "Stra\xC3\x9F"
         "e"},
        {"cp1252",
         "Caf\xE9 \xFC"
         "ber",
         "Caf\xC3\xA9 \xC3\xBC"
         "ber"},
        {"UTF-8 without the flag", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"ASCII", "plain", "plain"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string stem = "names" + std::to_string(n++);
        const fs::path zip = temp.path() / host::pathOf(stem + ".zip");
        writeStoredZip(zip, {{"odf/" + c.stored + ".odf", false, "x"},
                             {"odf/Stra\xC3\x9F"
                              "e\xC4\x81.odf",
                              true, "y"}});
        const ArchiveImport r =
            addModFromArchive(service, host::openWithLibarchive, pellorText(), zip);
        ASSERT_TRUE(r.ok) << r.failure;
        EXPECT_TRUE(r.leftOut.empty()) << r.leftOut.front();
        EXPECT_EQ(files(modsHost() / host::pathOf(stem)),
                  (std::map<std::string, std::string>{{"odf\\" + c.shown + ".odf", "x"},
                                                      {"odf\\Stra\xC3\x9F"
                                                       "e\xC4\x81.odf",
                                                       "y"}}));
    }
}

} // namespace
} // namespace pellor
