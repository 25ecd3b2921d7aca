// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Status.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

// The per-user folder that holds the single copy's lock file, the first
// usable of $XDG_RUNTIME_DIR/pellor, $XDG_CACHE_HOME/pellor (~/.cache/pellor)
// and, for a process without a usable home, <tmp>/pellor-<uid>. Each is made
// with mode 0700 and passed over when it is a link or belongs to someone
// else, so that no other user can hold the lock or swap its file.
struct LockFolder {
    std::filesystem::path path; // empty when status fails
    Status status;
};
LockFolder userLockFolder();

// Exclusive kernel locks on directories, held for as long as the object
// lives. Each is the directory's own (on Linux an flock on the directory,
// opened read-only), never a file found through the environment, so two
// processes started with other runtime, home or temporary folders still
// exclude each other, and a directory Pellor may not write into can be
// locked. The lock goes with the process however it ends, so a killed
// Pellor never blocks the next one.
class DirectoryLock {
public:
    enum class State { Held, Busy, Failed };
    static constexpr std::chrono::milliseconds DefaultWait{2000};

    // Locks every directory (host paths; spellings of one directory share
    // its lock) in the order given, each within `wait`; every caller gives
    // its directories in one order, so that two never wait on each other.
    // `note` is a file in the first directory: its holder writes `activity`
    // there and removes it at the end, and one turned away at that
    // directory reads it. Empty for none.
    DirectoryLock(const std::vector<std::filesystem::path>& directories, std::string_view activity,
                  std::chrono::milliseconds wait = DefaultWait, std::filesystem::path note = {});
    ~DirectoryLock();
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&&) = delete;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    // Busy: what the holder's note says (may be empty); Failed: why no lock
    // could be taken.
    const std::string& reason() const { return m_reason; }

private:
    void release();

    std::vector<int> m_fds;
    std::filesystem::path m_note;
    int m_noteFd = -1;
    State m_state = State::Failed;
    std::string m_reason;
};

} // namespace pellor
