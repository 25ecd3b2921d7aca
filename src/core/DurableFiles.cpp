#include "core/DurableFiles.h"

#include "platform/HostFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pellor::durable {
std::string errorText(int error, const fs::path& path) {
    return std::string(std::strerror(error)) + ": " + path.string();
}

namespace {

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

mode_t normalMode(mode_t mode) {
    mode &= 0777;
    if (mode & S_IRUSR) {
        mode |= S_IWUSR;
    }
    if (mode & S_IRGRP) {
        mode |= S_IWGRP;
    }
    if (mode & S_IROTH) {
        mode |= S_IWOTH;
    }
    return mode | S_IRUSR | S_IWUSR;
}

// Copies all bytes, in the kernel where it can.
bool copyBytes(int from, int to, off_t size, int& error) {
    off_t done = 0;
    bool kernelCopy = true;
    while (kernelCopy && done < size) {
        const ssize_t n =
            ::copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(size - done), 0);
        if (n > 0) {
            done += n;
        } else if (n == 0) {
            break; // the file shrank; finish with plain reads
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                   errno == EPERM) {
            kernelCopy = false;
        } else {
            error = errno;
            return false;
        }
    }
    if (kernelCopy && done == size) {
        return true;
    }
    if (::lseek(from, done, SEEK_SET) < 0 || ::lseek(to, done, SEEK_SET) < 0) {
        error = errno;
        return false;
    }
    constexpr std::size_t BufferSize = 256 * 1024;
    static thread_local std::unique_ptr<char[]> buffer(new char[BufferSize]);
    for (;;) {
        const ssize_t n = ::read(from, buffer.get(), BufferSize);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        ssize_t written = 0;
        while (written < n) {
            const ssize_t w =
                ::write(to, buffer.get() + written, static_cast<std::size_t>(n - written));
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                error = errno;
                return false;
            }
            written += w;
        }
    }
}

// A fresh, exclusively created temporary file in the folder dirFd,
// made with its final permission bits (less the umask, as cp makes its files).
int makeTemp(int dirFd, std::string& name, mode_t mode, int& error) {
    static const unsigned long run =
        static_cast<unsigned long>(::getpid()) ^ static_cast<unsigned long>(std::random_device()());
    static unsigned long counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = std::string(TempPrefix) + std::to_string(run) + "-" + std::to_string(++counter);
        const int fd = ::openat(dirFd, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            error = errno;
            return fd;
        }
    }
    error = EEXIST;
    return -1;
}

} // namespace

Source::~Source() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Source::Source(Source&& other) noexcept : m_fd(other.m_fd), m_info(other.m_info) {
    other.m_fd = -1;
}

Source& Source::operator=(Source&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = other.m_fd;
        m_info = other.m_info;
        other.m_fd = -1;
    }
    return *this;
}

int openSource(const host::Folder& dir, const std::string& name, Source& out) {
    out = Source();
    const int fd = ::openat(dir.fd(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    out.m_fd = fd;
    if (::fstat(fd, &out.m_info) != 0) {
        const int error = errno;
        out = Source();
        return error;
    }
    if (!S_ISREG(out.m_info.st_mode)) {
        out = Source();
        return EINVAL;
    }
    return 0;
}

std::string sourceError(int error, const fs::path& path) {
    if (error == ELOOP) {
        return "A link, not followed: " + path.string();
    }
    if (error == EINVAL) {
        return "Not a file: " + path.string();
    }
    return errorText(error, path);
}

namespace {

// The bytes and the modification time of the source; 0 or the errno value.
int fillCopy(const Source& in, int out) {
    int error = 0;
    // From the start: a second attempt reads the source again.
    if (::lseek(in.fd(), 0, SEEK_SET) != 0) {
        return errno;
    }
    if (!copyBytes(in.fd(), out, in.info().st_size, error)) {
        return error;
    }
    const struct timespec times[2] = {in.info().st_atim, in.info().st_mtim};
    return ::futimens(out, times) == 0 ? 0 : errno;
}

// Renames a temporary file into place; 0 or the errno value, and the
// temporary file is gone on failure.
int renameOrDrop(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (::renameat(fromDir, from.c_str(), toDir, to.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(fromDir, from.c_str(), 0);
        return error;
    }
    return 0;
}

} // namespace

std::optional<std::string> copyToTemp(const Source& source, const host::Folder& folder,
                                      std::string* reason) {
    std::string temp;
    int error = 0;
    Fd out(makeTemp(folder.fd(), temp, normalMode(source.info().st_mode), error));
    if (out.get() < 0) {
        if (reason) {
            *reason = errorText(error, folder.path());
        }
        return std::nullopt;
    }
    error = fillCopy(source, out.get());
    if (error == 0 && ::close(out.release()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlinkat(folder.fd(), temp.c_str(), 0);
        if (reason) {
            *reason = errorText(error, folder.path());
        }
        return std::nullopt;
    }
    return temp;
}

Status copyNew(const Source& source, const host::Folder& folder, const std::string& name) {
    const fs::path target = folder.path() / name;
    std::string reason;
    const auto throughTemp = [&]() {
        auto temp = copyToTemp(source, folder, &reason);
        if (!temp) {
            return Status::failure(reason);
        }
        return commit(folder, *temp, folder, name);
    };
    Fd out(::openat(folder.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                    normalMode(source.info().st_mode)));
    if (out.get() < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return Status::failure(errorText(errno, folder.path()));
        }
        return throughTemp(); // no unnamed files here
    }
    int error = fillCopy(source, out.get());
    if (error == 0) {
        // Linked in only when complete; the name must still be free.
        const std::string self = "/proc/self/fd/" + std::to_string(out.get());
        if (::linkat(AT_FDCWD, self.c_str(), folder.fd(), name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            error = errno;
        }
    }
    if (error == ENOENT) {
        return throughTemp(); // no /proc to link from
    }
    if (const int fd = out.release(); ::close(fd) != 0 && error == 0) {
        error = errno; // the file has its name, but its bytes may be lost
        ::unlinkat(folder.fd(), name.c_str(), 0);
    }
    return error == 0 ? Status::success() : Status::failure(errorText(error, target));
}

namespace {

// 0 when the entry is a regular file itself (not a link to one), else the
// errno value (EINVAL for anything but a regular file).
int regularEntry(const host::Folder& dir, const std::string& name, struct stat& st) {
    if (::fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    return S_ISREG(st.st_mode) ? 0 : EINVAL;
}

} // namespace

int linkNormal(const host::Folder& fromDir, const std::string& from, const host::Folder& toDir,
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
    if ((st.st_mode & 0222) == 0 &&
        ::fchmodat(toDir.fd(), to.c_str(), (st.st_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW) !=
            0) {
        error = errno;
    }
    if (error == 0) {
        // The attribute goes on the new name itself, never through a link.
        // (A file nobody may read is reached by its path, as before.)
        Fd file(::openat(toDir.fd(), to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        const fs::path target = toDir.path() / to;
        constexpr unsigned Hiding = host::DosHidden | host::DosSystem;
        if (file.get() < 0 && errno != EACCES) {
            error = errno;
        } else if (const auto bits = file.get() >= 0 ? host::dosAttributes(file.get())
                                                     : host::dosAttributes(target);
                   bits && (*bits & Hiding) != 0) {
            error = file.get() >= 0 ? host::setDosAttributes(file.get(), *bits & ~Hiding)
                                    : host::setDosAttributes(target, *bits & ~Hiding);
        }
    }
    if (error != 0) {
        ::unlinkat(toDir.fd(), to.c_str(), 0);
    }
    return error;
}

Status commit(const host::Folder& fromDir, const std::string& from, const host::Folder& toDir,
              const std::string& to) {
    if (const int error = renameOrDrop(fromDir.fd(), from, toDir.fd(), to); error != 0) {
        return Status::failure(errorText(error, toDir.path() / to));
    }
    return Status::success();
}

int moveOver(const host::Folder& fromDir, const std::string& from, const host::Folder& toDir,
             const std::string& to) {
    struct stat st {};
    if (const int error = regularEntry(fromDir, from, st); error != 0) {
        return error;
    }
    return ::renameat(fromDir.fd(), from.c_str(), toDir.fd(), to.c_str()) == 0 ? 0 : errno;
}

Status syncFileSystem(const host::Folder& folder) {
    if (::syncfs(folder.fd()) != 0) {
        return Status::failure(errorText(errno, folder.path()));
    }
    return Status::success();
}

Status syncFolder(const host::Folder& folder) {
    if (::fsync(folder.fd()) != 0) {
        return Status::failure(errorText(errno, folder.path()));
    }
    return Status::success();
}

Status writeFile(const fs::path& file, std::string_view bytes) {
    int error = 0;
    const host::Folder folder = host::Folder::open(file.parent_path(), true, &error);
    if (!folder) {
        return Status::failure(errorText(error, file));
    }
    return writeFile(folder, file.filename().string(), bytes);
}

Status writeFile(const host::Folder& folder, const std::string& name, std::string_view bytes) {
    const fs::path file = folder.path() / name;
    int error = 0;
    std::string temp;
    Fd out(makeTemp(folder.fd(), temp, 0644, error));
    if (out.get() < 0) {
        return Status::failure(errorText(error, file));
    }
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) {
            ok = false;
        } else if (n > 0) {
            done += static_cast<std::size_t>(n);
        }
    }
    ok = ok && ::fsync(out.get()) == 0;
    if (!ok) {
        error = errno;
    }
    if (::close(out.release()) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlinkat(folder.fd(), temp.c_str(), 0);
        return Status::failure(errorText(error, file));
    }
    if (Status s = commit(folder, temp, folder, name); !s) {
        return s;
    }
    return syncFolder(folder);
}

std::optional<std::string> readFile(const fs::path& file, std::uint64_t maxBytes, int* error) {
    std::string bytes;
    const int err = host::readRegularFile(file, maxBytes, bytes);
    if (error) {
        *error = err;
    }
    if (err != 0) {
        return std::nullopt;
    }
    return bytes;
}

namespace {

// A second handle on the folder for reading its entries; the folder's own
// handle stays as it was.
std::unique_ptr<DIR, int (*)(DIR*)> readFolder(const host::Folder& folder) {
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir && fd >= 0) {
        ::close(fd);
    }
    return {dir, ::closedir};
}

} // namespace

std::vector<std::string> entries(const host::Folder& folder) {
    std::vector<std::string> names;
    forEachEntry(folder,
                 [&names](const std::string& name, unsigned char) { names.push_back(name); });
    return names;
}

void forEachEntry(const host::Folder& folder,
                  const std::function<void(const std::string&, unsigned char)>& visit) {
    const auto dir = readFolder(folder);
    if (!dir) {
        return;
    }
    std::string name;
    while (const dirent* e = ::readdir(dir.get())) {
        name = e->d_name;
        if (name != "." && name != "..") {
            visit(name, e->d_type);
        }
    }
}

void removeTemps(const host::Folder& folder) {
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

Status removeTree(const host::Folder& parent, const std::string& name) {
    fs::path failed;
    const int error = host::removeTree(parent, name, true, &failed);
    if (error != 0 && error != ENOENT) {
        return Status::failure(errorText(error, failed.empty() ? parent.path() / name : failed));
    }
    return Status::success();
}

Status removeFile(const host::Folder& folder, const std::string& name) {
    const fs::path file = folder.path() / name;
    struct stat st {};
    if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return Status::failure(errorText(errno, file));
    }
    if (S_ISDIR(st.st_mode)) {
        return Status::failure("Is a folder: " + file.string());
    }
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
        return Status::failure("Read-only file: " + file.string());
    }
    if (::unlinkat(folder.fd(), name.c_str(), 0) != 0) {
        return Status::failure(errorText(errno, file));
    }
    return Status::success();
}

int makeFolder(const host::Folder& parent, const std::string& name) {
    return ::mkdirat(parent.fd(), name.c_str(), 0777) == 0 ? 0 : errno;
}

int removeEmptyFolder(const host::Folder& parent, const std::string& name) {
    return ::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

bool exists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isRegularFile(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool sameFile(const host::Folder& aDir, const std::string& a, const host::Folder& bDir,
              const std::string& b) {
    struct stat x {};
    struct stat y {};
    return ::fstatat(aDir.fd(), a.c_str(), &x, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(bDir.fd(), b.c_str(), &y, AT_SYMLINK_NOFOLLOW) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

} // namespace pellor::durable
