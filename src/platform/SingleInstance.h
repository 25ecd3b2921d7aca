// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace pellor {

// Holds an exclusive lock on a file for as long as the object lives, so that
// only one copy of the program runs per user. The lock is the kernel's
// (flock), so it goes away with the process however the process ends.
class SingleInstanceLock {
public:
    // pellor.lock in the per-user lock folder (userLockFolder); empty when
    // there is no such folder.
    static std::filesystem::path defaultPath();

    explicit SingleInstanceLock(const std::filesystem::path& lockFile);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when another process holds the lock. A lock file that cannot be
    // opened at all (or an empty path) does not keep the program from running.
    bool acquired() const { return m_acquired; }

private:
    int m_fd = -1;
    bool m_acquired = false;
};

} // namespace pellor
