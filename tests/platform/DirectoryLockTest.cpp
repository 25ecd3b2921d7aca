// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DirectoryLock.h"

#include "platform/SingleInstance.h"
#include "support/TempPrefix.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using pellor::DirectoryLock;
using pellor::SingleInstanceLock;
using pellor::userLockFolder;
using pellor::test::TempPrefix;

namespace {

// Sets an environment variable for the test's length (nullptr unsets it).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
}

TEST(LockFolderTest, WithoutARuntimeFolderTheLocksLiveInAFolderOfTheUsersOwn) {
    const TempPrefix scratch;
    const fs::path cache = scratch.path() / "cache";
    const ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnv cacheHome("XDG_CACHE_HOME", cache.c_str());

    EXPECT_EQ(SingleInstanceLock::defaultPath(), cache / "pellor" / "pellor.lock");
    EXPECT_EQ(modeOf(cache / "pellor"), 0700u);

    // One of the user's own that others may read is closed to them.
    fs::permissions(cache / "pellor", fs::perms::owner_all | fs::perms::group_all |
                                          fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(userLockFolder().status.ok());
    EXPECT_EQ(modeOf(cache / "pellor"), 0700u);

    // A link planted in its place, or a folder someone else owns, is passed
    // over for one in the temporary folder, checked alike.
    const fs::path tmp = scratch.path() / "tmp";
    fs::create_directory(tmp);
    const ScopedEnv tmpDir("TMPDIR", tmp.c_str());
    const fs::path last = tmp / ("pellor-" + std::to_string(getuid()));
    fs::remove(cache / "pellor");
    fs::create_directory(scratch.path() / "elsewhere");
    fs::create_directory_symlink(scratch.path() / "elsewhere", cache / "pellor");
    EXPECT_EQ(userLockFolder().path, last);
    fs::remove(last);
    fs::create_directory_symlink(scratch.path() / "elsewhere", last);
    const auto refused = userLockFolder();
    EXPECT_FALSE(refused.status.ok());
    EXPECT_EQ(SingleInstanceLock::defaultPath(), fs::path());
    if (geteuid() == 0) {
        fs::remove(last);
        fs::create_directory(last);
        ASSERT_EQ(chown(last.c_str(), 65534, 65534), 0);
        const auto othersOwn = userLockFolder();
        EXPECT_FALSE(othersOwn.status.ok());
        EXPECT_NE(othersOwn.status.reason().find("not the user's own"), std::string::npos);
    }
}

TEST(LockFolderTest, TheRuntimeFolderIsUsedWhenThereIsOne) {
    const TempPrefix scratch;
    const ScopedEnv runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
    EXPECT_EQ(SingleInstanceLock::defaultPath(), scratch.path() / "pellor" / "pellor.lock");
}

TEST(DirectoryLockTest, OneDirectoryUnderAnySpellingIsOneLock) {
    const TempPrefix scratch;
    const fs::path folder = scratch.path() / "locks";
    fs::create_directory(folder);
    const fs::path game = scratch.path() / "game";
    fs::create_directory(game);
    fs::create_directory_symlink(game, scratch.path() / "link");
    const auto none = std::chrono::milliseconds(0);

    const DirectoryLock first({game, scratch.path() / "mods"}, "installing 'A' into this game",
                              none, folder);
    ASSERT_TRUE(first.held()) << first.reason();
    for (const fs::path& spelling : {game, game / "." / "", scratch.path() / "link"}) {
        const DirectoryLock second({spelling}, "x", none, folder);
        EXPECT_EQ(second.state(), DirectoryLock::State::Busy) << spelling;
        EXPECT_EQ(second.reason(), "installing 'A' into this game");
    }
    const DirectoryLock other({scratch.path() / "other"}, "x", none, folder);
    EXPECT_TRUE(other.held());
}

} // namespace
