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
    const fs::path game = scratch.path() / "game";
    fs::create_directory(game);
    fs::create_directory(scratch.path() / "mods");
    fs::create_directory(scratch.path() / "other");
    fs::create_directory_symlink(game, scratch.path() / "link");
    const auto none = std::chrono::milliseconds(0);

    const DirectoryLock first({game, scratch.path() / "mods"}, "installing 'A' into this game",
                              none, game / ".note");
    ASSERT_TRUE(first.held()) << first.reason();
    for (const fs::path& spelling : {game, game / "." / "", scratch.path() / "link"}) {
        const DirectoryLock second({spelling}, "x", none, spelling / ".note");
        EXPECT_EQ(second.state(), DirectoryLock::State::Busy) << spelling;
        EXPECT_EQ(second.reason(), "installing 'A' into this game");
    }
    // Two spellings in one lock are one directory, not a second lock that
    // would turn this process away.
    const DirectoryLock other({scratch.path() / "other", scratch.path() / "other" / "."}, "x",
                              none);
    EXPECT_TRUE(other.held()) << other.reason();
}

// The lock is the directory's own: another runtime, home or temporary
// folder finds the same one, and locking writes nothing into the directory.
TEST(DirectoryLockTest, TheLockIsTheDirectorysOwnWhateverTheEnvironment) {
    const TempPrefix scratch;
    const fs::path mods = scratch.path() / "mods";
    const fs::path game = scratch.path() / "game";
    const fs::path elsewhere = scratch.path() / "elsewhere";
    for (const fs::path& folder : {mods, game, elsewhere}) {
        fs::create_directory(folder);
    }
    fs::permissions(game, fs::perms::owner_read | fs::perms::owner_exec);
    const auto gameTime = fs::last_write_time(game);
    const fs::path note = mods / ".pellor-lock";
    const auto none = std::chrono::milliseconds(0);

    std::optional<DirectoryLock> first;
    {
        const ScopedEnv runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
        first.emplace(std::vector{mods, game}, "installing 'A' into this game", none, note);
    }
    ASSERT_TRUE(first->held()) << first->reason();
    EXPECT_EQ(TempPrefix::readFile(note), "installing 'A' into this game");
    {
        const ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
        const ScopedEnv noCache("XDG_CACHE_HOME", nullptr);
        const ScopedEnv home("HOME", elsewhere.c_str());
        const ScopedEnv tmp("TMPDIR", elsewhere.c_str());
        const DirectoryLock second({mods, game}, "x", none, note);
        EXPECT_EQ(second.state(), DirectoryLock::State::Busy);
        EXPECT_EQ(second.reason(), "installing 'A' into this game");
        // Turned away at a later directory: the note is not that lock's.
        const DirectoryLock gameAlone({game}, "x", none, game / ".pellor-lock");
        EXPECT_EQ(gameAlone.state(), DirectoryLock::State::Busy);
        EXPECT_EQ(gameAlone.reason(), "");
    }
    first.reset();
    EXPECT_FALSE(fs::exists(note));
    EXPECT_TRUE(fs::is_empty(game));
    EXPECT_EQ(fs::last_write_time(game), gameTime);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    const DirectoryLock after({mods, game}, "x", none, note);
    EXPECT_TRUE(after.held()) << after.reason();
}

} // namespace

// A second copy's request reaches the holder through the socket beside the
// lock file, and is taken without blocking, once. A socket file a killed
// holder left is taken over by the next; one that has ended removes its own.
TEST(SingleInstanceLockTest, ASecondCopysRequestReachesTheHolder) {
    const TempPrefix scratch;
    const fs::path lockFile = scratch.path() / "pellor.lock";
    const fs::path socketFile = scratch.path() / "pellor.socket";
    TempPrefix::writeFile(socketFile, "left by a killed holder");
    {
        SingleInstanceLock holder(lockFile);
        ASSERT_TRUE(holder.acquired());
        ASSERT_GE(holder.requestDescriptor(), 0);
        EXPECT_FALSE(holder.takeRequests());
        const SingleInstanceLock second(lockFile);
        ASSERT_FALSE(second.acquired());
        EXPECT_EQ(second.requestDescriptor(), -1);
        EXPECT_TRUE(second.askHolderToComeForward());
        EXPECT_TRUE(second.askHolderToComeForward());
        EXPECT_TRUE(holder.takeRequests());
        EXPECT_FALSE(holder.takeRequests());
    }
    EXPECT_FALSE(fs::exists(socketFile));
}
