// SPDX-License-Identifier: GPL-3.0-or-later
// The host side of directory locks on Linux: flock on the directory itself,
// opened read-only, released when the holder's process ends; the folder of
// the single copy's lock file in the user's runtime or cache folder.
#include "platform/DirectoryLockFiles.h"
#include "platform/HostFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// A note holds one activity: a mod's name and a few words.
constexpr std::uint64_t NoteMaxBytes = 4096;

} // namespace

namespace lockfiles {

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

Directory openDirectory(const std::filesystem::path& directory) {
    Directory d;
    d.path = directory;
    d.fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (d.fd < 0 || fstat(d.fd, &st) != 0) {
        d.error = errno;
        if (d.fd >= 0) {
            ::close(d.fd);
        }
        d.fd = -1;
        return d;
    }
    d.key = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    return d;
}

int tryLock(Directory& directory) {
    int rc = 0;
    do {
        rc = flock(directory.fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

void close(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
}

int writeNote(const std::filesystem::path& file, std::string_view activity) {
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    // Emptied first: one turned away meanwhile reads nothing rather than a
    // killed holder's words mixed with these.
    if (fd >= 0 && ftruncate(fd, 0) == 0) {
        (void)!pwrite(fd, activity.data(), activity.size(), 0);
    }
    return fd;
}

void removeNote(const std::filesystem::path& file, int fd) {
    struct stat mine {};
    struct stat there {};
    if (fstat(fd, &mine) == 0 && lstat(file.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
        mine.st_ino == there.st_ino) {
        ::unlink(file.c_str());
    }
    ::close(fd);
}

std::string readNote(const std::filesystem::path& file) {
    std::string text;
    if (host::readRegularFile(file, NoteMaxBytes, text) != 0) {
        return {};
    }
    text.resize(std::min(text.find('\n'), text.size()));
    return text;
}

std::string pathText(const std::filesystem::path& file) {
    return file.string();
}

} // namespace lockfiles
} // namespace pellor
