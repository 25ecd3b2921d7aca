// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "platform/DirectoryLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pellor {

namespace {

// pellor.socket beside pellor.lock; false when the path does not fit an
// address (a very long home folder), and there is then no socket.
bool socketAddress(const std::filesystem::path& lockFile, sockaddr_un& address) {
    const std::string path = std::filesystem::path(lockFile).replace_extension(".socket").string();
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The holder's socket; a socket file left by a holder that was killed is
// taken over, since whoever holds the lock alone may listen there.
int listenBeside(const std::filesystem::path& lockFile) {
    sockaddr_un address{};
    if (!socketAddress(lockFile, address)) {
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    (void)unlink(address.sun_path);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::filesystem::path SingleInstanceLock::defaultPath() {
    const LockFolder folder = userLockFolder();
    return folder.status ? folder.path / "pellor.lock" : std::filesystem::path();
}

SingleInstanceLock::SingleInstanceLock(const std::filesystem::path& lockFile)
    : m_lockFile(lockFile) {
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
    if (m_acquired) {
        m_listenFd = listenBeside(lockFile);
    }
}

SingleInstanceLock::~SingleInstanceLock() {
    if (m_listenFd >= 0) {
        close(m_listenFd);
        sockaddr_un address{};
        if (socketAddress(m_lockFile, address)) {
            (void)unlink(address.sun_path);
        }
    }
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool SingleInstanceLock::takeRequests() {
    bool any = false;
    while (m_listenFd >= 0) {
        const int peer = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        close(peer);
        any = true;
    }
    return any;
}

bool SingleInstanceLock::askHolderToComeForward() const {
    sockaddr_un address{};
    if (m_lockFile.empty() || !socketAddress(m_lockFile, address)) {
        return false;
    }
    // Never blocking: a holder that does not take its requests leaves this
    // copy to end all the same.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    int rc = 0;
    do {
        rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    close(fd);
    return rc == 0;
}

} // namespace pellor
