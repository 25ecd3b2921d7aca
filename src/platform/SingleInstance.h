// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace pellor {

// Holds an exclusive lock on a file for as long as the object lives, so that
// only one copy of the program runs per user. The lock is the kernel's
// (flock), so it goes away with the process however the process ends.
//
// A second copy asks the holder to bring its window to the front before it
// ends. On Linux the holder listens on a socket beside the lock file, in the
// same folder only its user may enter; a connection is the whole request,
// nothing is read from it. On Windows the second copy brings the holder's
// window forward itself.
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

    // The holder's: the descriptor that becomes readable when a second copy
    // asks, -1 when there is none to watch (no socket could be made; on
    // Windows). takeRequests accepts what is pending without blocking and
    // says whether anything was.
    int requestDescriptor() const { return m_listenFd; }
    bool takeRequests();

    // A second copy's (the lock not acquired): asks the holder to bring its
    // window forward. False when it could not be reached.
    bool askHolderToComeForward() const;

private:
    std::filesystem::path m_lockFile;
    int m_fd = -1;
    int m_listenFd = -1;
    bool m_acquired = false;
};

} // namespace pellor
