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
#include "platform/PathText.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// A zip made here with UTF-8 names becomes a mod folder of those names.
TEST_F(CoreWin32Test, ArchiveWithUnicodeNamesBecomesAModFolder) {
    const fs::path zip = temp.path() / L"\u00DCberfall-Mod.zip";
    {
        std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(),
                                                                  archive_write_free);
        archive_write_set_format_zip(a.get());
        ASSERT_EQ(archive_write_open_filename_w(a.get(), zip.c_str()), ARCHIVE_OK);
        for (const std::string& name : {Umlaut, Ship}) {
            const std::string path = "odf/ships/" + name;
            const std::string bytes = "bytes of " + name;
            std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(),
                                                                            archive_entry_free);
            archive_entry_set_pathname_utf8(e.get(), path.c_str());
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_perm(e.get(), 0644);
            archive_entry_set_size(e.get(), static_cast<la_int64_t>(bytes.size()));
            ASSERT_EQ(archive_write_header(a.get(), e.get()), ARCHIVE_OK);
            ASSERT_EQ(archive_write_data(a.get(), bytes.data(), bytes.size()),
                      static_cast<la_ssize_t>(bytes.size()));
        }
    }
    const ArchiveImport result = addModFromArchive(service, pellorText(), zip);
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

} // namespace
} // namespace pellor
