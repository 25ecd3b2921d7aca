#include "platform/HostFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes and reports the error close gives (a late write error on NFS).
    int close() {
        const int fd = m_fd;
        m_fd = -1;
        return (fd >= 0 && ::close(fd) != 0) ? errno : 0;
    }

private:
    int m_fd;
};

// Copies the rest of in to out: copy_file_range (reflinks, server-side copy),
// else sendfile, else read and write.
int copyContents(int in, int out) {
    bool tryRange = true;
    bool trySendfile = true;
    constexpr std::size_t Chunk = std::size_t{1} << 30;
    while (tryRange) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, Chunk, 0);
        if (n > 0) {
            continue;
        }
        if (n == 0) {
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == EBADF || errno == EPERM) {
            tryRange = false;
        } else {
            return errno;
        }
    }
    while (trySendfile) {
        const ssize_t n = sendfile(out, in, nullptr, Chunk);
        if (n > 0) {
            continue;
        }
        if (n == 0) {
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            trySendfile = false;
        } else {
            return errno;
        }
    }
    static constexpr std::size_t BufferSize = 256 * 1024;
    std::string buffer(BufferSize, '\0');
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), BufferSize);
        if (n == 0) {
            return 0;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w =
                ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            done += w;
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

// Creates a fresh temporary file in folder; its name is not guessable in
// advance and is never one a listing shows.
int createTemp(const fs::path& folder, mode_t mode, fs::path& name, Fd& fd) {
    static std::atomic<unsigned> counter{0};
    static const unsigned long long salt = std::random_device{}();
    static const int pid = static_cast<int>(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, "%d-%u-%llx", pid, counter.fetch_add(1), salt);
        name = folder / (std::string(TempPrefix) + suffix);
        const int raw = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (raw >= 0) {
            fd.reset(raw);
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

int syncFolder(const fs::path& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        return errno;
    }
    return ::fsync(dir.get()) == 0 ? 0 : errno;
}

// A new target is written as an unnamed file and linked in when complete
// (one directory entry, nothing left over after a crash); a target that is
// there already, or a file system without unnamed files, gets a named
// temporary file renamed over it.
template <typename Fill>
int replaceAtomically(const fs::path& target, mode_t mode, bool sync, bool replacing, Fill&& fill) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    Fd out;
    fs::path temp;
    if (!replacing) {
        out.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (!out && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return errno;
        }
    }
    if (!out) {
        if (const int err = createTemp(folder, mode, temp, out); err != 0) {
            return err;
        }
    }
    int err = fill(out.get());
    if (err == 0 && sync && ::fsync(out.get()) != 0) {
        err = errno;
    }
    if (err == 0 && temp.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(out.get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            // Someone made the target meanwhile, or /proc is missing: go on
            // through a named temporary file.
            err = errno;
            out.reset();
            return err == EEXIST || err == ENOENT
                       ? replaceAtomically(target, mode, sync, true, std::forward<Fill>(fill))
                       : err;
        }
    }
    if (const int closeErr = out.close(); err == 0) {
        err = closeErr;
    }
    if (!temp.empty()) {
        if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) {
            err = errno;
        }
        if (err != 0) {
            ::unlink(temp.c_str());
        }
    }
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

Folder::~Folder() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Folder::Folder(Folder&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
    other.m_fd = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

Folder Folder::open(const fs::path& p, bool followFinal, int* error) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followFinal ? 0 : O_NOFOLLOW);
    const int fd = ::open(p.c_str(), flags);
    if (error) {
        *error = fd >= 0 ? 0 : errno;
    }
    return fd >= 0 ? Folder(fd, p) : Folder();
}

Folder Folder::sub(const fs::path& relative, int* error) const {
    int err = m_fd >= 0 ? 0 : EBADF;
    Fd current(err == 0 ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1);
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
    return Folder(current.release(), (m_path / relative).lexically_normal());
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
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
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
    Fd in(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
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
    Fd parentFd(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

} // namespace pellor::host
