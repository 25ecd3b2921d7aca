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

namespace fs = std::filesystem;
using pellor::test::TempPrefix;

namespace pellor {
namespace {

constexpr std::size_t KiB = 1024;

// A prefix on a small tmpfs of its own, so that the disk really fills.
class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the full-disk test mounts a small tmpfs and needs root";
        }
        char templ[] = "/tmp/pellor-full-XXXXXX";
        if (!::mkdtemp(templ)) {
            GTEST_SKIP() << "mkdtemp: " << std::strerror(errno);
        }
        m_mount = templ;
        if (::mount("tmpfs", templ, "tmpfs", 0, "size=2560k") != 0) {
            const int error = errno;
            fs::remove(m_mount);
            m_mount.clear();
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(error);
        }
        const char* old = std::getenv("TMPDIR");
        const std::string saved = old ? old : "";
        ::setenv("TMPDIR", templ, 1);
        m_prefix = std::make_unique<TempPrefix>();
        old ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
        m_fs = std::make_unique<FileSystemService>(PathMapper(m_prefix->path()));
    }

    void TearDown() override {
        m_fs.reset();
        m_prefix.reset();
        if (!m_mount.empty()) {
            ::umount2(m_mount.c_str(), MNT_DETACH);
            fs::remove(m_mount);
        }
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

    // Fills the disk up to `room` bytes of free space.
    fs::path fillLeaving(std::size_t room) const {
        struct statvfs st {};
        EXPECT_EQ(::statvfs(m_mount.c_str(), &st), 0);
        const std::size_t free = st.f_bavail * st.f_frsize;
        const fs::path filler = fs::path(m_mount) / "filler";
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
        EXPECT_TRUE(r.ok()) << r.failures.front();
        expectGameAsBefore();
        EXPECT_FALSE(fs::exists(mod("Backup")));
    }

    std::string m_mount;
    std::unique_ptr<TempPrefix> m_prefix;
    std::unique_ptr<FileSystemService> m_fs;
    std::map<std::string, std::string> m_before;
};

// The disk fills while the game files are being replaced (the mod's files
// are bigger), or already while they are being saved.
TEST_F(FullDiskTest, DiskFillingDuringAnInstallLosesNoGameFile) {
    makeGameAndMod(128 * KiB, 4);
    installOnAFullDiskThenUninstall();
}

TEST_F(FullDiskTest, DiskFillingWhileSavingLeavesUnsavedGameFilesAlone) {
    makeGameAndMod(32 * KiB, 2);
    const fs::path filler = fillLeaving(300 * KiB);
    installOnAFullDiskThenUninstall(filler);
}

TEST_F(FullDiskTest, DiskFillingDuringAnUninstallLosesNoGameFile) {
    makeGameAndMod(32 * KiB, 0); // each restore needs more room than it frees
    ASSERT_TRUE(engine().install("M", 8).ok());

    const fs::path filler = fillLeaving(100 * KiB);

    EngineReport r = engine().uninstall("M", 8);
    EXPECT_FALSE(r.ok()) << "the disk did not fill";
    EXPECT_GT(r.restored, 0u);
    expectNothingLost();
    EXPECT_TRUE(isInstalled(*m_fs, TempPrefix::PellorDirectory, "M"));

    fs::remove(filler);
    r = engine().uninstall("M", 8);
    EXPECT_TRUE(r.ok()) << r.failures.front();
    expectGameAsBefore();
    EXPECT_FALSE(fs::exists(mod("Backup")));
}

} // namespace
} // namespace pellor
