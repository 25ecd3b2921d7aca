// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "platform/DirectoryLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pellor {

std::filesystem::path SingleInstanceLock::defaultPath() {
    const LockFolder folder = userLockFolder();
    return folder.status ? folder.path / "pellor.lock" : std::filesystem::path();
}

SingleInstanceLock::SingleInstanceLock(const std::filesystem::path& lockFile) {
    if (lockFile.empty()) {
        m_acquired = true;
        return;
    }
    m_fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        m_acquired = true;
        return;
    }
    int rc = 0;
    do {
        rc = flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    m_acquired = rc == 0;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

} // namespace pellor
