// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HostFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pellor::host {

namespace {

constexpr const char* DosAttribName = "user.DOSATTRIB";

FileInfo infoFrom(const struct stat& st) {
    FileInfo info;
    info.isFolder = S_ISDIR(st.st_mode);
    info.isFile = S_ISREG(st.st_mode);
    info.isLink = S_ISLNK(st.st_mode);
    info.mode = static_cast<unsigned>(st.st_mode & 07777);
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.inode = static_cast<std::uint64_t>(st.st_ino);
    return info;
}

std::optional<unsigned> parseDosAttrib(const char* value, ssize_t length) {
    if (length < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) {
        return std::nullopt;
    }
    unsigned bits = 0;
    bool any = false;
    for (ssize_t i = 2; i < length; ++i) {
        const char c = value[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            break;
        }
        bits = (bits << 4) | digit;
        any = true;
    }
    return any ? std::optional<unsigned>(bits) : std::nullopt;
}

std::string formatDosAttrib(unsigned bits) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "0x%x", bits);
    return std::string(text, static_cast<std::size_t>(n));
}

// A new target is written as an unnamed file and linked in when complete
// (one directory entry, nothing left over after a crash); a target that is
// there already, or a file system without unnamed files, gets a named
// temporary file renamed over it. The folder's entry is the caller's to flush.
template <typename Fill>
int replaceInFolder(const Folder& folder, const std::string& name, mode_t mode, bool sync,
                    bool replacing, Fill&& fill) {
    int err = 0;
    FileHandle out;
    std::string temp;
    if (!replacing) {
        if (err = openUnnamed(folder, mode, out); err != 0 && err != EOPNOTSUPP) {
            return err;
        }
    }
    if (!out) {
        if (err = createTempFile(folder, mode, temp, out); err != 0) {
            return err;
        }
    }
    err = fill(out.get());
    if (err == 0 && sync && ::fsync(out.get()) != 0) {
        err = errno;
    }
    if (err == 0 && temp.empty()) {
        if (err = linkUnnamed(out, folder, name); err != 0) {
            // Someone made the target meanwhile, or /proc is missing: go on
            // through a named temporary file.
            out.reset();
            return err == EEXIST || err == ENOENT
                       ? replaceInFolder(folder, name, mode, sync, true, std::forward<Fill>(fill))
                       : err;
        }
    }
    if (const int closeErr = out.close(); err == 0) {
        err = closeErr;
    }
    if (!temp.empty()) {
        if (err == 0) {
            err = renameOrDrop(folder, temp, folder, name);
        } else {
            ::unlinkat(folder.fd(), temp.c_str(), 0);
        }
    }
    return err;
}

// The same for a path, with the folder flushed after the rename when sync.
template <typename Fill>
int replaceAtomically(const fs::path& target, mode_t mode, bool sync, bool replacing, Fill&& fill) {
    int err = 0;
    const Folder folder =
        Folder::open(target.has_parent_path() ? target.parent_path() : fs::path("."), true, &err);
    if (!folder) {
        return err;
    }
    err = replaceInFolder(folder, target.filename().string(), mode, sync, replacing,
                          std::forward<Fill>(fill));
    if (err != 0) {
        return err;
    }
    return sync ? syncFolder(folder) : 0;
}

std::vector<std::string> entryNames(DIR* dir) {
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    return names;
}

struct TreeRemoval {
    bool force;
    fs::path* failedPath;
    int firstError = 0;

    void fail(int err, const fs::path& p) {
        if (firstError == 0) {
            firstError = err;
            if (failedPath) {
                *failedPath = p;
            }
        }
    }

    // Removes the entry name of the folder parent; never opens a link.
    bool remove(int parent, const std::string& name, const fs::path& full) {
        struct stat st {};
        if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(errno, full);
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (!force && !S_ISLNK(st.st_mode) && isReadOnly(static_cast<unsigned>(st.st_mode))) {
                fail(EACCES, full);
                return false;
            }
            if (unlinkat(parent, name.c_str(), 0) != 0) {
                fail(errno, full);
                return false;
            }
            return true;
        }
        if (force && (st.st_mode & S_IRWXU) != S_IRWXU) {
            // Not through a link that took the folder's name meanwhile.
            fchmodat(parent, name.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
        }
        const int fd =
            openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            fail(errno, full);
            return false;
        }
        DIR* dir = fdopendir(fd);
        if (!dir) {
            fail(errno, full);
            ::close(fd);
            return false;
        }
        bool emptied = true;
        for (const std::string& child : entryNames(dir)) {
            emptied = remove(dirfd(dir), child, full / child) && emptied;
        }
        closedir(dir);
        if (!emptied) {
            return false; // something inside stayed, so the folder stays too
        }
        if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) {
            fail(errno, full);
            return false;
        }
        return true;
    }
};

std::uint64_t sizeBelow(int folderFd) {
    DIR* dir = fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return 0;
    }
    std::uint64_t total = 0;
    for (const std::string& name : entryNames(dir)) {
        struct stat st {};
        if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            total += static_cast<std::uint64_t>(st.st_size);
        } else if (S_ISDIR(st.st_mode)) {
            const int child =
                openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                total += sizeBelow(child);
            }
        }
    }
    closedir(dir);
    return total;
}

} // namespace

void FileHandle::reset(int fd) noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

int FileHandle::close() noexcept {
    const int fd = release();
    return (fd >= 0 && ::close(fd) != 0) ? errno : 0;
}

Folder Folder::open(const fs::path& p, bool followFinal, int* error) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followFinal ? 0 : O_NOFOLLOW);
    FileHandle handle(::open(p.c_str(), flags));
    if (error) {
        *error = handle ? 0 : errno;
    }
    return handle ? Folder(std::move(handle), p) : Folder();
}

Folder Folder::sub(const fs::path& relative, int* error) const {
    int err = m_handle ? 0 : EBADF;
    FileHandle current(err == 0 ? ::fcntl(fd(), F_DUPFD_CLOEXEC, 0) : -1);
    if (err == 0 && !current) {
        err = errno;
    }
    for (const fs::path& part : relative) {
        if (err != 0) {
            break;
        }
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == ".." || part.has_root_directory()) {
            err = EINVAL;
            break;
        }
        const int next =
            ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // A link opened as a folder without following gives ENOTDIR.
            err = errno;
            struct stat st {};
            if (err == ENOTDIR &&
                fstatat(current.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode)) {
                err = ELOOP;
            }
            break;
        }
        current.reset(next);
    }
    if (error) {
        *error = err;
    }
    if (err != 0) {
        return Folder();
    }
    return Folder(std::move(current), (m_path / relative).lexically_normal());
}

std::optional<FileInfo> fileInfo(const fs::path& p, bool followLinks) {
    struct stat st {};
    const int rc = followLinks ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st);
    if (rc != 0) {
        return std::nullopt;
    }
    return infoFrom(st);
}

std::optional<unsigned> dosAttributes(const fs::path& p) {
    char value[64];
    const ssize_t n = getxattr(p.c_str(), DosAttribName, value, sizeof value);
    if (n < 0) {
        return std::nullopt;
    }
    return parseDosAttrib(value, n);
}

int setDosAttributes(const fs::path& p, unsigned bits) {
    const std::string value = formatDosAttrib(bits);
    return setxattr(p.c_str(), DosAttribName, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

std::optional<unsigned> dosAttributes(int fd) {
    char value[64];
    const ssize_t n = fgetxattr(fd, DosAttribName, value, sizeof value);
    if (n < 0) {
        return std::nullopt;
    }
    return parseDosAttrib(value, n);
}

int setDosAttributes(int fd, unsigned bits) {
    const std::string value = formatDosAttrib(bits);
    return fsetxattr(fd, DosAttribName, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

bool isHiddenEntry(const fs::path& p, std::string_view name) {
    if (const auto bits = dosAttributes(p)) {
        return (*bits & (DosHidden | DosSystem)) != 0;
    }
    return !name.empty() && name[0] == '.';
}

std::vector<HostEntry> visibleEntries(const fs::path& folder, int* error) {
    std::vector<HostEntry> entries;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        if (error) {
            *error = errno;
        }
        return entries;
    }
    while (const dirent* entry = readdir(dir)) {
        std::string name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        // The entry's type comes with its name; only links (and file systems
        // that do not say) need a stat, for what they point to.
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type != DT_DIR && entry->d_type != DT_REG) {
            struct stat st {};
            if (fstatat(dirfd(dir), name.c_str(), &st, 0) != 0) {
                continue; // a dangling link cannot be opened as anything
            }
            isFolder = S_ISDIR(st.st_mode);
        }
        if (isHiddenEntry(folder / name, name)) {
            continue;
        }
        entries.push_back({std::move(name), isFolder});
    }
    closedir(dir);
    if (error) {
        *error = 0;
    }
    return entries;
}

int makeFolder(const fs::path& p) {
    return ::mkdir(p.c_str(), 0777) == 0 ? 0 : errno;
}

int removeEmptyFolder(const fs::path& p) {
    return ::rmdir(p.c_str()) == 0 ? 0 : errno;
}

int removeFile(const fs::path& p) {
    return ::unlink(p.c_str()) == 0 ? 0 : errno;
}

int renameEntry(const fs::path& from, const fs::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int resetAttributes(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
        return errno;
    }
    const mode_t mode = st.st_mode & 07777;
    const mode_t writable = mode | ((mode & 0444) >> 1);
    if (writable != mode && ::chmod(p.c_str(), writable) != 0) {
        return errno;
    }
    if (const auto bits = dosAttributes(p)) {
        if ((*bits & (DosHidden | DosSystem)) != 0) {
            return setDosAttributes(p, *bits & ~(DosHidden | DosSystem));
        }
    } else if (p.filename().string().starts_with('.')) {
        return setDosAttributes(p, 0);
    }
    return 0;
}

int copyFileAtomic(const fs::path& source, const fs::path& target, bool sync, bool replacing) {
    FileHandle in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) {
        return errno;
    }
    struct stat st {};
    if (fstat(in.get(), &st) != 0) {
        return errno;
    }
    if (!S_ISREG(st.st_mode)) {
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (st.st_size >= (off_t{1} << 20)) {
        posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    return replaceAtomically(target, st.st_mode & 0777, sync, replacing, [&](int out) {
        // From the start: a second attempt reads the source again.
        if (::lseek(in.get(), 0, SEEK_SET) != 0) {
            return errno;
        }
        if (const int err = copyContents(in.get(), out); err != 0) {
            return err;
        }
        char attrib[64];
        const ssize_t n = fgetxattr(in.get(), DosAttribName, attrib, sizeof attrib);
        if (n > 0) {
            fsetxattr(out, DosAttribName, attrib, static_cast<std::size_t>(n), 0);
        }
        // A Windows copy keeps the modification time.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        return futimens(out, times) == 0 ? 0 : errno;
    });
}

int writeFileAtomic(const fs::path& target, std::string_view bytes, bool sync, bool replacing) {
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    const mode_t mode = exists ? (st.st_mode & 0777) : 0666;
    return replaceAtomically(target, mode, sync, replacing, [&](int out) {
        if (const int err = writeAll(out, bytes); err != 0) {
            return err;
        }
        // Keep an existing file's bits exactly, whatever the umask says.
        return (exists && fchmod(out, mode) != 0) ? errno : 0;
    });
}

int writeFileAtomic(const Folder& folder, const std::string& name, std::string_view bytes,
                    unsigned mode, bool sync) {
    return replaceInFolder(folder, name, static_cast<mode_t>(mode), sync, true,
                           [&](int out) { return writeAll(out, bytes); });
}

int readRegularFile(const fs::path& p, std::uint64_t maxBytes, std::string& out) {
    out.clear();
    // Looked at first, so that a device is never even opened.
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
        return errno;
    }
    const auto refusal = [&]() -> int {
        if (S_ISLNK(st.st_mode)) {
            return ELOOP;
        }
        if (S_ISDIR(st.st_mode)) {
            return EISDIR;
        }
        if (!S_ISREG(st.st_mode)) {
            return EINVAL;
        }
        return static_cast<std::uint64_t>(st.st_size) > maxBytes ? EFBIG : 0;
    };
    if (const int err = refusal(); err != 0) {
        return err;
    }
    FileHandle in(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!in) {
        return errno;
    }
    // The entry may have been swapped since the look.
    if (fstat(in.get(), &st) != 0) {
        return errno;
    }
    if (const int err = refusal(); err != 0) {
        return err;
    }
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n == 0) {
            return 0;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            out.clear();
            return errno;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        // A file that grows while it is read stops at the bound too.
        if (out.size() > maxBytes) {
            out.clear();
            return EFBIG;
        }
    }
}

std::string readErrorText(int error) {
    if (error == ELOOP || error == EINVAL) {
        return "Not a regular file";
    }
    return std::strerror(error);
}

int removeTree(const fs::path& p, bool force, fs::path* failedPath) {
    const fs::path full = p.lexically_normal();
    const fs::path name = full.filename();
    if (name.empty()) {
        return EINVAL;
    }
    const fs::path parent = full.parent_path();
    FileHandle parentFd(
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd) {
        if (failedPath) {
            *failedPath = p;
        }
        return errno;
    }
    TreeRemoval removal{force, failedPath};
    removal.remove(parentFd.get(), name.string(), full);
    return removal.firstError;
}

int removeTree(const Folder& parent, const std::string& name, bool force, fs::path* failedPath) {
    if (!parent || name.empty() || name == "." || name == ".." ||
        name.find('/') != std::string::npos) {
        return EINVAL;
    }
    TreeRemoval removal{force, failedPath};
    removal.remove(parent.fd(), name, parent.path() / name);
    return removal.firstError;
}

std::optional<std::uint64_t> treeSize(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    return sizeBelow(fd);
}

namespace {

// Repeats one kernel copy call until the end of the input (0) or an error
// (its errno value); -1 when the call says it cannot copy between these two
// files, so that the caller falls back to the next way.
template <typename Call, typename Unsupported> int kernelCopy(Call call, Unsupported unsupported) {
    for (;;) {
        const ssize_t n = call();
        if (n > 0) {
            continue;
        }
        if (n == 0) {
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        return unsupported(errno) ? -1 : errno;
    }
}

} // namespace

int copyContents(int in, int out) {
    constexpr std::size_t Chunk = std::size_t{1} << 30;
    if (const int err =
            kernelCopy([&] { return copy_file_range(in, nullptr, out, nullptr, Chunk, 0); },
                       [](int e) {
                           return e == EXDEV || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP ||
                                  e == EBADF || e == EPERM;
                       });
        err >= 0) {
        return err;
    }
    if (const int err = kernelCopy([&] { return sendfile(out, in, nullptr, Chunk); },
                                   [](int e) { return e == EINVAL || e == ENOSYS; });
        err >= 0) {
        return err;
    }
    static constexpr std::size_t BufferSize = 256 * 1024;
    static thread_local std::unique_ptr<char[]> buffer(new char[BufferSize]);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), BufferSize);
        if (n == 0) {
            return 0;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (const int err = writeAll(out, {buffer.get(), static_cast<std::size_t>(n)}); err != 0) {
            return err;
        }
    }
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t w = ::write(fd, bytes.data(), bytes.size());
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(w));
    }
    return 0;
}

int openSource(const Folder& dir, const std::string& name, SourceFile& out) {
    out = SourceFile();
    out.m_handle.reset(
        ::openat(dir.fd(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!out.m_handle) {
        return errno;
    }
    if (::fstat(out.fd(), &out.m_info) != 0) {
        const int error = errno;
        out = SourceFile();
        return error;
    }
    if (!S_ISREG(out.m_info.st_mode)) {
        out = SourceFile();
        return EINVAL;
    }
    return 0;
}

int makeFolder(const Folder& parent, const std::string& name) {
    return ::mkdirat(parent.fd(), name.c_str(), 0777) == 0 ? 0 : errno;
}

int removeEmptyFolder(const Folder& parent, const std::string& name) {
    return ::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int removeFile(const Folder& folder, const std::string& name) {
    return ::unlinkat(folder.fd(), name.c_str(), 0) == 0 ? 0 : errno;
}

namespace {

// 0 when the entry is a regular file itself (not a link to one), else the
// errno value (EINVAL for anything but a regular file).
int regularEntry(const Folder& dir, const std::string& name, struct stat& st) {
    if (::fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    return S_ISREG(st.st_mode) ? 0 : EINVAL;
}

} // namespace

int linkNormal(const Folder& fromDir, const std::string& from, const Folder& toDir,
               const std::string& to) {
    struct stat st {};
    if (const int error = regularEntry(fromDir, from, st); error != 0) {
        return error;
    }
    // Without AT_SYMLINK_FOLLOW: a link swapped in meanwhile is linked as
    // the link, never as its target.
    if (::linkat(fromDir.fd(), from.c_str(), toDir.fd(), to.c_str(), 0) != 0) {
        return errno;
    }
    int error = 0;
    // Read-only (no write bit at all) is the one attribute a mode carries.
    if (isReadOnly(static_cast<unsigned>(st.st_mode)) &&
        ::fchmodat(toDir.fd(), to.c_str(), (st.st_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW) !=
            0) {
        error = errno;
    }
    if (error == 0) {
        // The attribute goes on the new name itself, never through a link.
        // (A file nobody may read is reached by its path, as before.)
        FileHandle file(
            ::openat(toDir.fd(), to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        const fs::path target = toDir.path() / to;
        constexpr unsigned Hiding = DosHidden | DosSystem;
        if (!file && errno != EACCES) {
            error = errno;
        } else if (const auto bits = file ? dosAttributes(file.get()) : dosAttributes(target);
                   bits && (*bits & Hiding) != 0) {
            error = file ? setDosAttributes(file.get(), *bits & ~Hiding)
                         : setDosAttributes(target, *bits & ~Hiding);
        }
    }
    if (error != 0) {
        ::unlinkat(toDir.fd(), to.c_str(), 0);
    }
    return error;
}

int moveOver(const Folder& fromDir, const std::string& from, const Folder& toDir,
             const std::string& to) {
    struct stat st {};
    if (const int error = regularEntry(fromDir, from, st); error != 0) {
        return error;
    }
    return ::renameat(fromDir.fd(), from.c_str(), toDir.fd(), to.c_str()) == 0 ? 0 : errno;
}

int renameOrDrop(const Folder& fromDir, const std::string& from, const Folder& toDir,
                 const std::string& to) {
    if (::renameat(fromDir.fd(), from.c_str(), toDir.fd(), to.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(fromDir.fd(), from.c_str(), 0);
        return error;
    }
    return 0;
}

bool exists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isRegularFile(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool sameFile(const Folder& aDir, const std::string& a, const Folder& bDir, const std::string& b) {
    struct stat x {};
    struct stat y {};
    return ::fstatat(aDir.fd(), a.c_str(), &x, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(bDir.fd(), b.c_str(), &y, AT_SYMLINK_NOFOLLOW) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

std::vector<std::string> entries(const Folder& folder) {
    std::vector<std::string> names;
    forEachEntry(folder,
                 [&names](const std::string& name, unsigned char) { names.push_back(name); });
    return names;
}

void forEachEntry(const Folder& folder,
                  const std::function<void(const std::string&, unsigned char)>& visit) {
    // A second handle on the folder for reading its entries; the folder's
    // own handle stays as it was.
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* raw = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!raw) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(raw, ::closedir);
    std::string name;
    while (const dirent* e = ::readdir(dir.get())) {
        name = e->d_name;
        if (name != "." && name != "..") {
            visit(name, e->d_type);
        }
    }
}

int createTempFile(const Folder& folder, unsigned mode, std::string& name, FileHandle& out) {
    static std::atomic<unsigned> counter{0};
    static const unsigned long long salt = std::random_device{}();
    static const int pid = static_cast<int>(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, "%d-%u-%llx", pid, counter.fetch_add(1), salt);
        name = std::string(TempPrefix) + suffix;
        out.reset(::openat(folder.fd(), name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           static_cast<mode_t>(mode)));
        if (out) {
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

int openUnnamed(const Folder& folder, unsigned mode, FileHandle& out) {
    out.reset(
        ::openat(folder.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (out) {
        return 0;
    }
    // The ways a kernel or file system says it has no unnamed files.
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? EOPNOTSUPP : errno;
}

int linkUnnamed(const FileHandle& file, const Folder& folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    return ::linkat(AT_FDCWD, self.c_str(), folder.fd(), name.c_str(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

void removeTemps(const Folder& folder) {
    for (const std::string& name : entries(folder)) {
        if (name.starts_with(TempPrefix)) {
            struct stat st {};
            if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(st.st_mode)) {
                ::unlinkat(folder.fd(), name.c_str(), 0);
            }
        }
    }
}

int syncFolder(const Folder& folder) {
    return ::fsync(folder.fd()) == 0 ? 0 : errno;
}

void startWriteBack(int fd) {
    // Only a hint: where the call is missing the later flush does all of it.
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

namespace {

// The regular file `name` in the folder, opened to be flushed; -1 with errno
// set (EINVAL for anything but a regular file) otherwise.
FileHandle openToFlush(const Folder& folder, const std::string& name) {
    FileHandle file(::openat(folder.fd(), name.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (file && ::fstat(file.get(), &st) == 0 && !S_ISREG(st.st_mode)) {
        file.reset();
        errno = EINVAL;
    }
    return file;
}

} // namespace

int syncFileData(const Folder& folder, const std::string& name) {
    const FileHandle file = openToFlush(folder, name);
    if (!file) {
        return errno;
    }
    return ::fdatasync(file.get()) == 0 ? 0 : errno;
}

int waitWriteBack(const Folder& folder, const std::string& name) {
    const FileHandle file = openToFlush(folder, name);
    if (!file) {
        return errno;
    }
    constexpr unsigned All =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    return ::sync_file_range(file.get(), 0, 0, All) == 0 ? 0 : errno;
}

int syncFileSystem(const Folder& folder) {
    return ::syncfs(folder.fd()) == 0 ? 0 : errno;
}

std::optional<std::string> readFile(const fs::path& p, std::uint64_t maxBytes, int* error) {
    std::string bytes;
    const int err = readRegularFile(p, maxBytes, bytes);
    if (error) {
        *error = err;
    }
    if (err != 0) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace pellor::host
