// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HostFiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pellor::host {

namespace {

constexpr const char* DosAttribName = "user.DOSATTRIB";
constexpr unsigned Hiding = DosHidden | DosSystem;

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

// Wine's reading of the attribute: "0x" in lower case and hex digits up to
// the end or a NUL, taken by strtol (so a number too large for it counts as
// every bit). Any other text holds no bits for Wine ("0X2", " 0x2", "0x2\n").
unsigned parseDosAttrib(const char* value, ssize_t length) {
    if (length <= 2 || value[0] != '0' || value[1] != 'x') {
        return 0;
    }
    const std::string text(value, static_cast<std::size_t>(length));
    char* end = nullptr;
    const long bits = std::strtol(text.c_str(), &end, 16);
    return *end == '\0' ? static_cast<unsigned>(static_cast<int>(bits)) : 0;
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

std::optional<FileInfo> fileInfo(const Folder& folder, const std::string& name, bool followLinks) {
    struct stat st {};
    if (::fstatat(folder.fd(), name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return infoFrom(st);
}

static_assert(MaxNameLength == NAME_MAX && MaxPathLength == PATH_MAX);

bool canWrite(const fs::path& p) {
    return ::access(p.c_str(), W_OK) == 0;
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

int removeDosAttributes(const fs::path& p) {
    return removexattr(p.c_str(), DosAttribName) == 0 || errno == ENODATA ? 0 : errno;
}

int removeDosAttributes(int fd) {
    return fremovexattr(fd, DosAttribName) == 0 || errno == ENODATA ? 0 : errno;
}

namespace {

// The one rule of what a listing hides, whichever way the attribute is
// read; attributes() is asked only when the rule needs it.
template <typename Attributes> bool hiddenByRule(std::string_view name, Attributes&& attributes) {
    // Wine hides a dot name whatever the attribute says; "." and ".." are
    // the folders themselves.
    if (name.starts_with('.') && name != "." && name != "..") {
        return true;
    }
    const std::optional<unsigned> bits = attributes();
    return bits && (*bits & Hiding) != 0;
}

// getxattrat (Linux 6.13) reads an attribute relative to an open folder
// without following a final link, in one call; the number is the same on
// every architecture that has it.
#if defined(SYS_getxattrat)
constexpr long GetXattrAt = SYS_getxattrat;
#elif defined(__x86_64__) || defined(__aarch64__) || defined(__riscv) || defined(__i386__)
constexpr long GetXattrAt = 464;
#else
constexpr long GetXattrAt = -1;
#endif

struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

std::atomic<bool> noGetXattrAt{GetXattrAt < 0};

} // namespace

bool isHiddenEntry(const fs::path& p, std::string_view name) {
    return hiddenByRule(name, [&] { return dosAttributes(p); });
}

std::optional<unsigned> dosAttributes(const Folder& folder, const std::string& name) {
    char value[64];
    ssize_t n = -1;
    if (!noGetXattrAt.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<std::uintptr_t>(value), sizeof value, 0};
        n = static_cast<ssize_t>(::syscall(GetXattrAt, folder.fd(), name.c_str(),
                                           AT_SYMLINK_NOFOLLOW, DosAttribName, &args, sizeof args));
        if (n >= 0) {
            return parseDosAttrib(value, n);
        }
        if (errno == ENODATA) {
            return std::nullopt;
        }
        // Not there (an older kernel, a filter on system calls): never again.
        if (errno == ENOSYS || errno == EPERM || errno == EINVAL) {
            noGetXattrAt.store(true, std::memory_order_relaxed);
        }
    }
    // Without it, or after any other failure: the entry through the folder's
    // handle in /proc, or, without /proc, by the path the folder was opened at.
    const std::string viaHandle = "/proc/self/fd/" + std::to_string(folder.fd()) + "/" + name;
    n = ::lgetxattr(viaHandle.c_str(), DosAttribName, value, sizeof value);
    if (n < 0 && errno == ENOENT) {
        n = ::lgetxattr((folder.path() / name).c_str(), DosAttribName, value, sizeof value);
    }
    if (n < 0) {
        return std::nullopt;
    }
    return parseDosAttrib(value, n);
}

bool isHiddenEntry(const Folder& folder, const std::string& name) {
    return hiddenByRule(name, [&] { return dosAttributes(folder, name); });
}

int listEntries(const Folder& folder, std::vector<ListedEntry>& out) {
    out.clear();
    // A handle of its own for reading, so that the folder's stays as it was.
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* raw = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!raw) {
        const int err = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return err;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(raw, ::closedir);
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir.get());
        if (!e) {
            return errno;
        }
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        ListedEntry entry{std::string(name), e->d_type == DT_DIR, e->d_type == DT_LNK};
        if (e->d_type != DT_DIR && e->d_type != DT_REG) {
            struct stat st {};
            if (e->d_type == DT_UNKNOWN) {
                if (fstatat(dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    continue; // gone meanwhile
                }
                entry.isLink = S_ISLNK(st.st_mode);
                entry.isFolder = S_ISDIR(st.st_mode);
            }
            if (entry.isLink) {
                if (fstatat(dirfd(dir.get()), e->d_name, &st, 0) != 0) {
                    continue; // a dangling link cannot be opened as anything
                }
                entry.isFolder = S_ISDIR(st.st_mode);
            }
        }
        out.push_back(std::move(entry));
    }
}

unsigned processUmask() {
    // Read, never set: setting it to learn it would change it for a moment
    // for every thread of the process.
    if (const auto status = readFile("/proc/self/status", 1u << 16)) {
        const std::size_t at = status->find("\nUmask:");
        if (at != std::string::npos) {
            char* end = nullptr;
            const unsigned long mask = std::strtoul(status->c_str() + at + 7, &end, 8);
            if (end != status->c_str() + at + 7 && mask <= 0777) {
                return static_cast<unsigned>(mask);
            }
        }
    }
    return 022;
}

unsigned normalMode(unsigned mode) {
    return mode | ((0600u | ((mode & 044u) >> 1)) & ~processUmask());
}

std::vector<HostEntry> folderEntries(const fs::path& folder, int* error) {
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
        const bool hidden = isHiddenEntry(folder / name, name);
        entries.push_back({std::move(name), isFolder, hidden});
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
    const unsigned mode = static_cast<unsigned>(st.st_mode & 07777);
    if (const unsigned normal = normalMode(mode);
        normal != mode && ::chmod(p.c_str(), static_cast<mode_t>(normal)) != 0) {
        return errno;
    }
    // A dot name stays hidden whatever is written here, as under Wine.
    const auto bits = dosAttributes(p);
    if (!bits || (*bits & Hiding) == 0) {
        return 0;
    }
    return (*bits & ~Hiding) != 0 ? setDosAttributes(p, *bits & ~Hiding) : removeDosAttributes(p);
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

namespace {

// readRegularFilePieces, telling the file's size (as its open handle gives
// it) before the first piece.
int readPieces(const fs::path& p, std::uint64_t maxBytes,
               const std::function<bool(std::string_view)>& take, std::uint64_t& size) {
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
    size = static_cast<std::uint64_t>(st.st_size);
    char buffer[65536];
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n == 0) {
            return 0;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        total += static_cast<std::uint64_t>(n);
        // A file that grows while it is read stops at the bound too.
        if (total > maxBytes) {
            return EFBIG;
        }
        if (!take(std::string_view(buffer, static_cast<std::size_t>(n)))) {
            return 0;
        }
    }
}

} // namespace

int readRegularFilePieces(const fs::path& p, std::uint64_t maxBytes,
                          const std::function<bool(std::string_view)>& take) {
    std::uint64_t size = 0;
    return readPieces(p, maxBytes, take, size);
}

int readRegularFile(const fs::path& p, std::uint64_t maxBytes, std::string& out) {
    out.clear();
    std::uint64_t size = 0;
    const int err = readPieces(
        p, maxBytes,
        [&](std::string_view piece) {
            if (out.empty()) {
                out.reserve(static_cast<std::size_t>(size));
            }
            out.append(piece);
            return true;
        },
        size);
    if (err != 0) {
        out.clear();
    }
    return err;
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

int seek(int fd, std::uint64_t offset) {
    const auto to = static_cast<off_t>(offset);
    return ::lseek(fd, to, SEEK_SET) == to ? 0 : errno;
}

int copyTimes(const SourceFile& in, int out) {
    const struct timespec times[2] = {in.info().st_atim, in.info().st_mtim};
    return ::futimens(out, times) == 0 ? 0 : errno;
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

int SourceFile::adopt(int fd) {
    const int openError = errno;
    *this = SourceFile();
    if (fd < 0) {
        return openError;
    }
    m_handle.reset(fd);
    if (::fstat(fd, &m_info) != 0) {
        const int error = errno;
        *this = SourceFile();
        return error;
    }
    if (!S_ISREG(m_info.st_mode)) {
        *this = SourceFile();
        return EINVAL;
    }
    return 0;
}

int openSource(const Folder& dir, const std::string& name, SourceFile& out) {
    return out.adopt(
        ::openat(dir.fd(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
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
    if (const unsigned mode = static_cast<unsigned>(st.st_mode & 07777);
        isReadOnly(mode) &&
        ::fchmodat(toDir.fd(), to.c_str(), static_cast<mode_t>(normalMode(mode)),
                   AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
    }
    if (error == 0) {
        // The attribute goes on the new name itself, never through a link.
        // (A file nobody may read is reached by its path, as before.)
        FileHandle file(
            ::openat(toDir.fd(), to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        const fs::path target = toDir.path() / to;
        if (!file && errno != EACCES) {
            error = errno;
        } else if (const auto bits = file ? dosAttributes(file.get()) : dosAttributes(target);
                   bits && (*bits & Hiding) != 0) {
            const unsigned rest = *bits & ~Hiding;
            if (rest != 0) {
                error = file ? setDosAttributes(file.get(), rest) : setDosAttributes(target, rest);
            } else {
                error = file ? removeDosAttributes(file.get()) : removeDosAttributes(target);
            }
        }
    }
    if (error != 0) {
        ::unlinkat(toDir.fd(), to.c_str(), 0);
    }
    return error;
}

int removeSecondName(const Folder& dir, const std::string& name, const Folder&,
                     const std::string&) {
    return removeFile(dir, name);
}

int moveOver(const Folder& fromDir, const std::string& from, const Folder& toDir,
             const std::string& to) {
    struct stat st {};
    if (const int error = regularEntry(fromDir, from, st); error != 0) {
        return error;
    }
    // The file the move replaces is held until after it: its blocks are then
    // freed when this thread lets it go, beside other threads' work, and not
    // inside the move, which the kernel makes one at a time for moves between
    // folders (on a mount with discard each free waits for its trim).
    const FileHandle replaced(::openat(toDir.fd(), to.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return ::renameat(fromDir.fd(), from.c_str(), toDir.fd(), to.c_str()) == 0 ? 0 : errno;
}

int moveNew(const Folder& fromDir, const std::string& from, const Folder& toDir,
            const std::string& to) {
    return ::renameat2(fromDir.fd(), from.c_str(), toDir.fd(), to.c_str(), RENAME_NOREPLACE) == 0
               ? 0
               : errno;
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
    forEachEntry(folder, [&names](const std::string& name, EntryType) { names.push_back(name); });
    return names;
}

namespace {

EntryType entryType(unsigned char type) {
    switch (type) {
    case DT_UNKNOWN:
        return EntryType::Unknown;
    case DT_REG:
        return EntryType::File;
    case DT_DIR:
        return EntryType::Folder;
    case DT_LNK:
        return EntryType::Link;
    default:
        return EntryType::Other;
    }
}

} // namespace

void forEachEntry(const Folder& folder,
                  const std::function<void(const std::string&, EntryType)>& visit) {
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
            visit(name, entryType(e->d_type));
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

int openSource(const fs::path& p, SourceFile& out) {
    return out.adopt(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
}

int readSome(int fd, char* buffer, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) {
            got = 0;
            return errno;
        }
    }
}

int createFile(const fs::path& p, FileHandle& out) {
    out.reset(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    return out ? 0 : errno;
}

int makeTempFolder(const fs::path& parent, std::string_view prefix, fs::path& out) {
    std::string name = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) {
        return errno;
    }
    out = name;
    return 0;
}

// The umask read without changing it, through a folder made and removed
// again inside the one to be given its mode.
int giveUsualFolderMode(const fs::path& folder) {
    const fs::path probe = folder / ".pellor-mode";
    struct stat made {};
    const bool probed = ::mkdir(probe.c_str(), 0777) == 0 && ::stat(probe.c_str(), &made) == 0;
    ::rmdir(probe.c_str());
    if (!probed || ::chmod(folder.c_str(), made.st_mode & 07777) != 0) {
        return errno;
    }
    return 0;
}

std::string writeRightsAdvice() {
    return "The folder's permissions refuse it to this user: give it write permission, "
           "or run Pellor as a user who has it.";
}

} // namespace pellor::host
