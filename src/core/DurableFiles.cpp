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
#include <system_error>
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

// A fresh, exclusively created temporary file in `folder`, made with its
// final permission bits (less the umask, as cp makes its files).
int makeTemp(const fs::path& folder, fs::path& path, mode_t mode, int& error) {
    static const unsigned long run =
        static_cast<unsigned long>(::getpid()) ^ static_cast<unsigned long>(std::random_device()());
    static unsigned long counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder /
               (std::string(TempPrefix) + std::to_string(run) + "-" + std::to_string(++counter));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            error = errno;
            return fd;
        }
    }
    error = EEXIST;
    return -1;
}

} // namespace

namespace {

// Opens a regular file for copying; its stat in `st`.
int openSource(const fs::path& source, struct stat& st, std::string* reason) {
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (reason) {
            *reason = errorText(errno, source);
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        if (reason) {
            *reason = "Not a file: " + source.string();
        }
        ::close(fd);
        return -1;
    }
    return fd;
}

// The bytes and the modification time of the source; 0 or the errno value.
int fillCopy(int in, int out, const struct stat& st) {
    int error = 0;
    if (!copyBytes(in, out, st.st_size, error)) {
        return error;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return ::futimens(out, times) == 0 ? 0 : errno;
}

} // namespace

std::optional<fs::path> copyToTemp(const fs::path& source, const fs::path& folder,
                                   std::string* reason) {
    struct stat st {};
    Fd in(openSource(source, st, reason));
    if (in.get() < 0) {
        return std::nullopt;
    }
    fs::path temp;
    int error = 0;
    Fd out(makeTemp(folder, temp, normalMode(st.st_mode), error));
    if (out.get() < 0) {
        if (reason) {
            *reason = errorText(error, folder);
        }
        return std::nullopt;
    }
    error = fillCopy(in.get(), out.get(), st);
    if (error == 0 && ::close(out.release()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        if (reason) {
            *reason = errorText(error, folder);
        }
        return std::nullopt;
    }
    return temp;
}

Status copyNew(const fs::path& source, const fs::path& target) {
    const fs::path folder = target.parent_path();
    std::string reason;
    struct stat st {};
    Fd in(openSource(source, st, &reason));
    if (in.get() < 0) {
        return Status::failure(reason);
    }
    Fd out(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, normalMode(st.st_mode)));
    if (out.get() < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return Status::failure(errorText(errno, folder));
        }
        // No unnamed files here: through a temporary name.
        auto temp = copyToTemp(source, folder, &reason);
        if (!temp) {
            return Status::failure(reason);
        }
        return commit(*temp, target);
    }
    int error = fillCopy(in.get(), out.get(), st);
    if (error == 0) {
        // Linked in only when complete; the name must still be free.
        const std::string self = "/proc/self/fd/" + std::to_string(out.get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            error = errno;
        }
    }
    if (error == ENOENT) {
        // The folder was there a moment ago: no /proc to link from.
        auto temp = copyToTemp(source, folder, &reason);
        return temp ? commit(*temp, target) : Status::failure(reason);
    }
    if (const int fd = out.release(); ::close(fd) != 0 && error == 0) {
        error = errno; // the file has its name, but its bytes may be lost
        ::unlink(target.c_str());
    }
    return error == 0 ? Status::success() : Status::failure(errorText(error, target));
}

int linkNormal(const fs::path& source, const fs::path& target) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) {
        return errno;
    }
    if (!S_ISREG(st.st_mode)) {
        return EINVAL;
    }
    if (::link(source.c_str(), target.c_str()) != 0) {
        return errno;
    }
    int error = 0;
    // Read-only (no write bit at all) is the one attribute a mode carries.
    if ((st.st_mode & 0222) == 0 && ::chmod(target.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        error = errno;
    }
    if (error == 0) {
        if (const auto bits = host::dosAttributes(target);
            bits && (*bits & (host::DosHidden | host::DosSystem)) != 0) {
            error = host::setDosAttributes(target, *bits & ~(host::DosHidden | host::DosSystem));
        }
    }
    if (error != 0) {
        ::unlink(target.c_str());
    }
    return error;
}

Status commit(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::unlink(from.c_str());
        return Status::failure(errorText(error, to));
    }
    return Status::success();
}

int moveOver(const fs::path& from, const fs::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

Status syncFileSystem(const fs::path& anyPath) {
    Fd fd(::open(anyPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0 || ::syncfs(fd.get()) != 0) {
        return Status::failure(errorText(errno, anyPath));
    }
    return Status::success();
}

Status syncFolder(const fs::path& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
        return Status::failure(errorText(errno, folder));
    }
    return Status::success();
}

Status writeFile(const fs::path& file, std::string_view bytes) {
    fs::path temp;
    int error = 0;
    Fd out(makeTemp(file.parent_path(), temp, 0644, error));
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
        ::unlink(temp.c_str());
        return Status::failure(errorText(error, file));
    }
    if (Status s = commit(temp, file); !s) {
        return s;
    }
    return syncFolder(file.parent_path());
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

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        return names;
    }
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    return names;
}

void forEachEntry(const fs::path& folder,
                  const std::function<void(const std::string&, unsigned char)>& visit) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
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

void removeTemps(const fs::path& folder) {
    for (const std::string& name : entries(folder)) {
        if (name.starts_with(TempPrefix)) {
            const fs::path path = folder / name;
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
                ::unlink(path.c_str());
            }
        }
    }
}

Status removeTree(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        // Folders without write permission would keep their contents.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(path, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory() && !it->is_symlink()) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
        }
    }
    ec.clear();
    fs::remove_all(path, ec);
    if (ec) {
        return Status::failure(ec.message() + ": " + path.string());
    }
    return Status::success();
}

Status removeFile(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
        return Status::failure(errorText(errno, file));
    }
    if (S_ISDIR(st.st_mode)) {
        return Status::failure("Is a folder: " + file.string());
    }
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
        return Status::failure("Read-only file: " + file.string());
    }
    if (::unlink(file.c_str()) != 0) {
        return Status::failure(errorText(errno, file));
    }
    return Status::success();
}

bool exists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isRegularFile(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool sameFile(const fs::path& a, const fs::path& b) {
    struct stat x {};
    struct stat y {};
    return ::lstat(a.c_str(), &x) == 0 && ::lstat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

bool passesLink(const fs::path& base, const fs::path& path) {
    fs::path current = base;
    for (const fs::path& part : path.lexically_relative(base)) {
        if (part.empty() || part == ".") {
            continue;
        }
        current /= part;
        struct stat st {};
        if (::lstat(current.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            return true;
        }
    }
    return false;
}

} // namespace pellor::durable
