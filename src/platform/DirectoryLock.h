// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Status.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

// The per-user folder that holds Pellor's lock files, the first usable of
// $XDG_RUNTIME_DIR/pellor, $XDG_CACHE_HOME/pellor (~/.cache/pellor) and, for
// a process without a usable home, <tmp>/pellor-<uid>. Each is made with
// mode 0700 and passed over when it is a link or belongs to someone else, so
// that no other user can hold Pellor's locks or swap their files.
struct LockFolder {
    std::filesystem::path path; // empty when status fails
    Status status;
};
LockFolder userLockFolder();

// Exclusive kernel locks (flock) on one lock file per directory, held for as
// long as the object lives. The lock goes with the process however it ends,
// so a killed Pellor never blocks the next one; the file's presence means
// nothing. The holder writes what it is doing into the file, for the one
// that is turned away.
class DirectoryLock {
public:
    enum class State { Held, Busy, Failed };
    static constexpr std::chrono::milliseconds DefaultWait{2000};

    // Locks every directory (host paths; spellings that resolve to the same
    // directory share a lock), in one fixed order, each within `wait`.
    // `folder` is where the lock files live; empty for userLockFolder().
    DirectoryLock(const std::vector<std::filesystem::path>& directories, std::string_view activity,
                  std::chrono::milliseconds wait = DefaultWait, std::filesystem::path folder = {});
    ~DirectoryLock();
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&&) = delete;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    // Busy: what the holder wrote (may be empty); Failed: why no lock could
    // be taken.
    const std::string& reason() const { return m_reason; }

    // The lock file of a directory inside a lock folder.
    static std::filesystem::path lockFile(const std::filesystem::path& folder,
                                          const std::filesystem::path& directory);

private:
    void release();

    std::vector<int> m_fds;
    State m_state = State::Failed;
    std::string m_reason;
};

} // namespace pellor
