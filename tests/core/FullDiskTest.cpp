// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileSystemService.h"
#include "core/ModEngine.h"
#include "core/ModLibrary.h"
#include "support/TempPrefix.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using pellor::test::TempPrefix;

namespace pellor {
namespace {

constexpr std::size_t KiB = 1024;

// Small tmpfs mounts inside a prefix, so that a disk really fills: on the
// game folder and on the mods folder (restores then cross file systems, as
// for a game on a partition of its own), or on the whole prefix.
class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the full-disk test mounts a small tmpfs and needs root";
        }
        m_prefix = std::make_unique<TempPrefix>();
        m_fs = std::make_unique<FileSystemService>(PathMapper(m_prefix->path()));
    }

    void TearDown() override {
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it) {
            ::umount2(it->c_str(), MNT_DETACH);
        }
        m_fs.reset();
        m_prefix.reset();
    }

    // False (with the test skipped) when the host refuses the mount.
    bool mountTmpfs(const fs::path& at, std::size_t size, std::size_t inodes = 0) {
        fs::create_directories(at);
        std::string options = "size=" + std::to_string(size / KiB) + "k";
        if (inodes > 0) {
            options += ",nr_inodes=" + std::to_string(inodes);
        }
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            ADD_FAILURE() << "cannot mount a tmpfs: " << std::strerror(errno);
            return false;
        }
        m_mounts.push_back(at);
        return true;
    }
    bool mountGameAndMods(std::size_t gameSize, std::size_t modsSize) {
        return mountTmpfs(m_prefix->gameHost(), gameSize) &&
               mountTmpfs(m_prefix->modsHost(), modsSize);
    }

    ModEngine engine() {
        return ModEngine(*m_fs, std::string(TempPrefix::GameDirectory),
                         std::string(TempPrefix::PellorDirectory));
    }
    fs::path game(const std::string& rel) const { return m_prefix->gameHost() / rel; }
    fs::path mod(const std::string& rel) const { return m_prefix->modsHost() / "M" / rel; }

    // Eight game files of 64 KiB; the mod replaces each with one of `modSize`
    // and adds `added` files of 64 KiB.
    void makeGameAndMod(std::size_t modSize, int added) {
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 100);
        for (int i = 0; i < 8; ++i) {
            const std::string name = "odf/f" + std::to_string(i) + ".odf";
            fs::last_write_time(
                TempPrefix::writeFile(game(name), std::string(64 * KiB, char('a' + i))), old);
            TempPrefix::writeFile(mod(name), std::string(modSize, char('A' + i)));
        }
        for (int i = 0; i < added; ++i) {
            TempPrefix::writeFile(mod("odf/new" + std::to_string(i) + ".odf"),
                                  std::string(64 * KiB, 'n'));
        }
        for (const auto& e : fs::recursive_directory_iterator(m_prefix->gameHost())) {
            if (e.is_regular_file()) {
                m_before[fs::relative(e.path(), m_prefix->gameHost()).string()] =
                    TempPrefix::readFile(e.path());
            }
        }
    }

    // No game file is lost: each holds its own contents, or its saved copy does.
    void expectNothingLost() const {
        for (const auto& [rel, bytes] : m_before) {
            if (TempPrefix::readFile(game(rel)) != bytes) {
                EXPECT_EQ(TempPrefix::readFile(mod("Backup/" + rel)), bytes) << rel;
            }
        }
    }

    void expectGameAsBefore() const {
        std::map<std::string, std::string> now;
        for (const auto& e : fs::recursive_directory_iterator(m_prefix->gameHost())) {
            if (e.is_regular_file()) {
                now[fs::relative(e.path(), m_prefix->gameHost()).string()] =
                    TempPrefix::readFile(e.path());
            }
        }
        EXPECT_EQ(now, m_before);
    }

    // Fills the file system of `folder` up to `room` bytes of free space.
    static fs::path fillLeaving(const fs::path& folder, std::size_t room) {
        struct statvfs st {};
        EXPECT_EQ(::statvfs(folder.c_str(), &st), 0);
        const std::size_t free = st.f_bavail * st.f_frsize;
        const fs::path filler = folder / "filler";
        TempPrefix::writeFile(filler, std::string(free > room ? free - room : 0, 'x'));
        return filler;
    }

    void installOnAFullDiskThenUninstall(const fs::path& filler = {}) {
        EngineReport r = engine().install("M", 12);
        EXPECT_FALSE(r.ok()) << "the disk did not fill";
        EXPECT_GT(r.copied, 0u) << "the disk filled before anything was installed";
        expectNothingLost();
        if (!filler.empty()) {
            fs::remove(filler);
        }
        r = engine().uninstall("M", 12);
        EXPECT_TRUE(r.ok()) << r.failures.front().text();
        expectGameAsBefore();
        EXPECT_FALSE(fs::exists(mod("Backup")));
    }

    std::vector<fs::path> m_mounts;
    std::unique_ptr<TempPrefix> m_prefix;
    std::unique_ptr<FileSystemService> m_fs;
    std::map<std::string, std::string> m_before;
};

// The game's disk fills while its files are being replaced (the mod's files
// are bigger), or the mods disk already while they are being saved.
TEST_F(FullDiskTest, DiskFillingDuringAnInstallLosesNoGameFile) {
    ASSERT_TRUE(mountGameAndMods(1280 * KiB, 8192 * KiB));
    makeGameAndMod(128 * KiB, 4);
    installOnAFullDiskThenUninstall();
}

TEST_F(FullDiskTest, DiskFillingWhileSavingLeavesUnsavedGameFilesAlone) {
    ASSERT_TRUE(mountGameAndMods(8192 * KiB, 1024 * KiB));
    makeGameAndMod(32 * KiB, 2);
    installOnAFullDiskThenUninstall(fillLeaving(m_prefix->modsHost(), 300 * KiB));
}

// Restores into a full game disk: those that fail keep their saved copies.
TEST_F(FullDiskTest, DiskFillingDuringAnUninstallLosesNoGameFile) {
    ASSERT_TRUE(mountGameAndMods(1024 * KiB, 8192 * KiB));
    makeGameAndMod(32 * KiB, 0); // each restore needs more room than it frees
    ASSERT_TRUE(engine().install("M", 8).ok());
    const fs::path filler = fillLeaving(m_prefix->gameHost(), 100 * KiB);

    EngineReport r = engine().uninstall("M", 8);
    EXPECT_FALSE(r.ok()) << "the disk did not fill";
    EXPECT_GT(r.restored, 0u);
    expectNothingLost();
    EXPECT_TRUE(isInstalled(*m_fs, TempPrefix::PellorDirectory, TempPrefix::GameDirectory, "M"));

    fs::remove(filler);
    r = engine().uninstall("M", 8);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    expectGameAsBefore();
    EXPECT_FALSE(fs::exists(mod("Backup")));
}

// On one file system the saved copies move back: a full disk stops nothing.
TEST_F(FullDiskTest, UninstallOnAFullDiskOfOneFileSystemStillFinishes) {
    ASSERT_TRUE(mountTmpfs(m_prefix->driveC(), 4096 * KiB));
    makeGameAndMod(32 * KiB, 2);
    ASSERT_TRUE(engine().install("M", 10).ok());
    const fs::path filler = fillLeaving(m_prefix->driveC(), 0);
    const EngineReport r = engine().uninstall("M", 10);
    EXPECT_TRUE(r.ok()) << r.failures.front().text();
    fs::remove(filler);
    expectGameAsBefore();
    EXPECT_FALSE(fs::exists(mod("Backup")));
}

// No inodes left once Backup and its folders are made: saving a game file
// (a second name of it, on one file system) fails, and the reason names the
// saved copy, not the game file.
TEST_F(FullDiskTest, NoInodesLeftForTheSavedCopiesNamesThem) {
    ASSERT_TRUE(mountTmpfs(m_prefix->driveC(), 4096 * KiB, 1000));
    makeGameAndMod(32 * KiB, 0);
    // Every known game folder exists already: the install makes none there.
    TempPrefix::writeFile(m_prefix->modsHost() / "Folders" / "x.tmp", "x");
    ASSERT_TRUE(engine().install("Folders", 1).ok());
    ASSERT_TRUE(engine().uninstall("Folders", 1).ok());
    // What the install itself needs before it saves: Backup, its record, its
    // order and the one known folder its saved copies go into.
    const fs::path fillers = m_prefix->driveC() / "fillers";
    fs::create_directory(fillers);
    struct statvfs st {};
    for (int i = 0; ::statvfs(fillers.c_str(), &st) == 0 && st.f_favail > 4; ++i) {
        TempPrefix::writeFile(fillers / std::to_string(i), "");
    }
    const EngineReport r = engine().install("M", 8);
    ASSERT_FALSE(r.ok()) << "the inodes did not run out";
    const std::string& reason = r.failures.front().text();
    EXPECT_TRUE(reason.starts_with("Cannot save odf\\f")) << reason;
    EXPECT_NE(reason.find("\\mods\\M\\Backup\\odf\\f"), std::string::npos) << reason;
    expectNothingLost();
    fs::remove_all(fillers);
    ASSERT_TRUE(engine().uninstall("M", 8).ok());
    expectGameAsBefore();
}

} // namespace
} // namespace pellor
