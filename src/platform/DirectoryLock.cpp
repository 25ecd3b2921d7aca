// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DirectoryLock.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pellor {
namespace {

std::filesystem::path absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value == '/' ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path homeFolder() {
    if (auto home = absoluteEnv("HOME"); !home.empty()) {
        return home;
    }
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir && *pw->pw_dir == '/' ? std::filesystem::path(pw->pw_dir)
                                                  : std::filesystem::path();
}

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

int tryLock(int fd) {
    int rc = 0;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// The first line the holder wrote, or nothing.
std::string holderActivity(int fd) {
    std::array<char, 512> buffer{};
    const ssize_t n = pread(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) {
        return {};
    }
    std::string text(buffer.data(), static_cast<std::size_t>(n));
    text.resize(std::min(text.find('\n'), text.size()));
    return text;
}

// A folder of the user's own, made when missing; refused when it is a link
// or belongs to someone else, closed to others when it is the user's.
Status ownFolder(const std::filesystem::path& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Status::failure(errnoText(errno) + ": " + folder.string());
    }
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        return Status::failure(errnoText(errno) + ": " + folder.string());
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        return Status::failure("the lock folder is not the user's own: " + folder.string());
    }
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
        return Status::failure(errnoText(errno) + ": " + folder.string());
    }
    return Status::success();
}

} // namespace

LockFolder userLockFolder() {
    std::vector<std::filesystem::path> candidates;
    if (auto runtime = absoluteEnv("XDG_RUNTIME_DIR"); !runtime.empty()) {
        candidates.push_back(runtime / "pellor");
    }
    std::filesystem::path cache = absoluteEnv("XDG_CACHE_HOME");
    if (cache.empty()) {
        if (auto home = homeFolder(); !home.empty()) {
            cache = home / ".cache";
        }
    }
    if (!cache.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(cache, ec);
        candidates.push_back(cache / "pellor");
    }
    // Last, for a process without a usable home (run as another user with
    // this one's environment): the check keeps it the user's own.
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (!ec) {
        candidates.push_back(tmp / ("pellor-" + std::to_string(getuid())));
    }

    Status last = Status::failure("no folder for the lock files");
    for (const auto& folder : candidates) {
        last = ownFolder(folder);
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
                  static_cast<unsigned long long>(fnv1a(key.string())));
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
        const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            m_reason = errnoText(errno) + ": " + file.string();
            release();
            return;
        }
        m_fds.push_back(fd);
        int error = 0;
        while ((error = tryLock(fd)) == EWOULDBLOCK &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (error != 0) {
            if (error == EWOULDBLOCK) {
                m_state = State::Busy;
                m_reason = holderActivity(fd);
            } else {
                m_reason = errnoText(error) + ": " + file.string();
            }
            release();
            return;
        }
    }
    for (const int fd : m_fds) {
        if (ftruncate(fd, 0) == 0) {
            (void)!pwrite(fd, activity.data(), activity.size(), 0);
        }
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
            (void)!ftruncate(fd, 0);
        }
        close(fd);
    }
    m_fds.clear();
}

} // namespace pellor
