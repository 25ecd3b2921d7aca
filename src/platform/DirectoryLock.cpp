// SPDX-License-Identifier: GPL-3.0-or-later
// Directory locks: each directory's own, taken in the callers' one order by
// every process, with a note of what the holder does in the first one; the
// host's side of it is in DirectoryLockFiles.h, one file for each system.
#include "platform/DirectoryLock.h"

#include "platform/DirectoryLockFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace pellor {
namespace {

std::string errnoText(int error) {
    return std::strerror(error);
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

DirectoryLock::DirectoryLock(const std::vector<std::filesystem::path>& directories,
                             std::string_view activity, std::chrono::milliseconds wait,
                             std::filesystem::path note) {
    std::vector<lockfiles::Directory> opened;
    const auto closeAll = [&opened] {
        for (const lockfiles::Directory& d : opened) {
            lockfiles::close(d.fd);
        }
    };
    for (const auto& path : directories) {
        lockfiles::Directory d = lockfiles::openDirectory(path);
        if (d.error != 0) {
            m_reason = errnoText(d.error) + ": " + lockfiles::pathText(path);
            lockfiles::close(d.fd);
            closeAll();
            return;
        }
        // A second lock on one directory would turn this very process away.
        if (std::any_of(opened.begin(), opened.end(),
                        [&d](const lockfiles::Directory& o) { return o.key == d.key; })) {
            lockfiles::close(d.fd);
            continue;
        }
        opened.push_back(std::move(d));
    }

    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (std::size_t i = 0; i < opened.size(); ++i) {
        lockfiles::Directory& d = opened[i];
        int error = 0;
        while ((error = lockfiles::tryLock(d)) == EWOULDBLOCK &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (error != 0) {
            if (error == EWOULDBLOCK) {
                m_state = State::Busy;
                // The note is only the first directory's holder's: one of a
                // later directory is another process, and a note left by a
                // killed holder is never read while its directory is free.
                if (i == 0 && !note.empty()) {
                    m_reason = lockfiles::readNote(note);
                }
            } else {
                m_reason = errnoText(error) + ": " + lockfiles::pathText(d.path);
            }
            for (std::size_t j = i; j < opened.size(); ++j) {
                lockfiles::close(opened[j].fd);
            }
            release();
            return;
        }
        m_fds.push_back(d.fd);
        if (i == 0 && !note.empty()) {
            m_noteFd = lockfiles::writeNote(note, activity);
            m_note = std::move(note);
        }
    }
    m_state = State::Held;
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : m_fds(std::move(other.m_fds)), m_note(std::move(other.m_note)), m_noteFd(other.m_noteFd),
      m_state(other.m_state), m_reason(std::move(other.m_reason)) {
    other.m_fds.clear();
    other.m_noteFd = -1;
    other.m_state = State::Failed;
}

DirectoryLock::~DirectoryLock() {
    release();
}

void DirectoryLock::release() {
    // The note goes while its directory is still locked, so that it never
    // removes the next holder's.
    if (m_noteFd >= 0) {
        lockfiles::removeNote(m_note, m_noteFd);
        m_noteFd = -1;
    }
    for (const int fd : m_fds) {
        lockfiles::close(fd);
    }
    m_fds.clear();
}

} // namespace pellor
