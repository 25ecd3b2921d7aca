// SPDX-License-Identifier: GPL-3.0-or-later
// Directory locks: one lock file per directory in a folder of the user's
// own, taken in one order by every process; the host's side of it is in
// DirectoryLockFiles.h, one file for each system.
#include "platform/DirectoryLock.h"

#include "platform/DirectoryLockFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace pellor {
namespace {

std::string errnoText(int error) {
    return std::strerror(error);
}

// FNV-1a: stable across builds and libraries, so that the window and
// pellor-cli always name the same directory's lock alike.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

LockFolder userLockFolder() {
    Status last = Status::failure("no folder for the lock files");
    for (const auto& folder : lockfiles::candidateFolders()) {
        last = lockfiles::ownFolder(folder);
        if (last) {
            return {folder, Status::success()};
        }
    }
    return {{}, last};
}

std::filesystem::path DirectoryLock::lockFile(const std::filesystem::path& folder,
                                              const std::filesystem::path& directory) {
    std::error_code ec;
    std::filesystem::path key = std::filesystem::weakly_canonical(directory, ec);
    if (ec) {
        key = directory.lexically_normal();
    }
    std::array<char, 17> hex{};
    std::snprintf(hex.data(), hex.size(), "%016llx",
                  static_cast<unsigned long long>(fnv1a(lockfiles::keyText(key))));
    return folder / ("dir-" + std::string(hex.data()) + ".lock");
}

DirectoryLock::DirectoryLock(const std::vector<std::filesystem::path>& directories,
                             std::string_view activity, std::chrono::milliseconds wait,
                             std::filesystem::path folder) {
    if (folder.empty()) {
        LockFolder found = userLockFolder();
        if (!found.status) {
            m_reason = found.status.reason();
            return;
        }
        folder = std::move(found.path);
    }
    std::vector<std::filesystem::path> files;
    for (const auto& d : directories) {
        files.push_back(lockFile(folder, d));
    }
    // One order for every process, so that two never wait on each other.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());

    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (const auto& file : files) {
        const int fd = lockfiles::open(file);
        if (fd < 0) {
            m_reason = errnoText(errno) + ": " + lockfiles::pathText(file);
            release();
            return;
        }
        m_fds.push_back(fd);
        int error = 0;
        while ((error = lockfiles::tryLock(fd)) == EWOULDBLOCK &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (error != 0) {
            if (error == EWOULDBLOCK) {
                m_state = State::Busy;
                m_reason = lockfiles::holderActivity(fd);
            } else {
                m_reason = errnoText(error) + ": " + lockfiles::pathText(file);
            }
            release();
            return;
        }
    }
    for (const int fd : m_fds) {
        lockfiles::writeActivity(fd, activity);
    }
    m_state = State::Held;
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : m_fds(std::move(other.m_fds)), m_state(other.m_state), m_reason(std::move(other.m_reason)) {
    other.m_fds.clear();
    other.m_state = State::Failed;
}

DirectoryLock::~DirectoryLock() {
    release();
}

void DirectoryLock::release() {
    for (const int fd : m_fds) {
        // Only the holder empties the file; one that waited in vain leaves
        // the holder's words in place.
        if (m_state == State::Held) {
            lockfiles::clear(fd);
        }
        lockfiles::close(fd);
    }
    m_fds.clear();
}

} // namespace pellor
