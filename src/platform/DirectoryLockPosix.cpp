// SPDX-License-Identifier: GPL-3.0-or-later
// The host side of directory locks on Linux: flock on files in the
// user's runtime or cache folder, released when the holder's process ends.
#include "platform/DirectoryLockFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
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

} // namespace

namespace lockfiles {

int tryLock(int fd) {
    int rc = 0;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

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

// Refused when it is a link or belongs to someone else, closed to others
// when it is the user's.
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

std::vector<std::filesystem::path> candidateFolders() {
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
    return candidates;
}

std::string keyText(const std::filesystem::path& directory) {
    return directory.string();
}

std::string pathText(const std::filesystem::path& file) {
    return file.string();
}

int open(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

void writeActivity(int fd, std::string_view activity) {
    if (ftruncate(fd, 0) == 0) {
        (void)!pwrite(fd, activity.data(), activity.size(), 0);
    }
}

void clear(int fd) {
    (void)!ftruncate(fd, 0);
}

void close(int fd) {
    ::close(fd);
}

} // namespace lockfiles
} // namespace pellor
