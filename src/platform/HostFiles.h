// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

// Host-level file primitives under the file-system service and the install
// engine: POSIX calls, Wine's DOS attributes, the copy loop, temporary files
// and the atomic copy, by path or relative to an open folder. Everything
// reports an errno value (0 for success) so that the caller can name the
// Windows path in its message; nothing here knows about drive letters.
namespace pellor::host {

// Wine's DOS attribute bits as kept in user.DOSATTRIB.
inline constexpr unsigned DosHidden = 0x2;
inline constexpr unsigned DosSystem = 0x4;

// Prefix of the temporary files a copy or atomic write leaves only when it is
// interrupted; hidden by its leading dot, so listings never show one, and
// anything so named that a crash left behind may be deleted.
inline constexpr std::string_view TempPrefix = ".pellor-tmp-";

struct FileInfo {
    bool isFolder = false;
    bool isFile = false; // a regular file
    bool isLink = false; // only when asked not to follow links
    unsigned mode = 0;   // permission bits
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// An open file descriptor, closed when the handle goes: the one owner of a
// descriptor in this layer.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) noexcept : m_fd(fd) {}
    ~FileHandle() { reset(); }
    FileHandle(FileHandle&& other) noexcept : m_fd(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset(int fd = -1) noexcept;
    int release() noexcept {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes and reports the error close gives (a late write error on NFS).
    int close() noexcept;

private:
    int m_fd;
};

// An open folder. Steps given one work relative to it, so a name that is
// swapped for a link after the folder was opened is never looked up again.
class Folder {
public:
    Folder() = default;

    // The folder at p, links on the way followed: a base the caller trusts.
    // With followFinal false p itself must not be a link.
    static Folder open(const std::filesystem::path& p, bool followFinal = true,
                       int* error = nullptr);
    // The folder at a relative path below this one ("." for itself): each
    // component is opened on its own without following a link, so a link
    // or ".." anywhere on the way is refused (ELOOP, EINVAL).
    Folder sub(const std::filesystem::path& relative, int* error = nullptr) const;

    int fd() const { return m_handle.get(); }
    // Where the folder was when it was opened; for messages and for the
    // paths of the steps that have no form relative to a folder.
    const std::filesystem::path& path() const { return m_path; }
    explicit operator bool() const { return static_cast<bool>(m_handle); }

private:
    Folder(FileHandle handle, std::filesystem::path path)
        : m_handle(std::move(handle)), m_path(std::move(path)) {}
    FileHandle m_handle;
    std::filesystem::path m_path;
};

// A regular file opened for copying, with what the open handle says of it.
class SourceFile {
public:
    int fd() const { return m_handle.get(); }
    const struct stat& info() const { return m_info; }
    explicit operator bool() const { return static_cast<bool>(m_handle); }

private:
    friend int openSource(const Folder&, const std::string&, SourceFile&);
    friend int openSource(const std::filesystem::path&, SourceFile&);
    // Takes the descriptor of an open (-1 with errno set when it failed) and
    // keeps it only for a regular file, with its information read once.
    int adopt(int fd);
    FileHandle m_handle;
    struct stat m_info {};
};

// Opens the entry name of dir for copying: without following a final link
// and without waiting (a pipe or a device would block a read for ever), and
// only when it is a regular file. 0, ELOOP for a link, EINVAL for anything
// that is not a regular file, or the errno value of the open.
int openSource(const Folder& dir, const std::string& name, SourceFile& out);
// The same for a path, links on the way and a final one followed as open(2)
// follows them (Windows refuses a final link, as everywhere in this layer).
int openSource(const std::filesystem::path& p, SourceFile& out);
// Reads up to size bytes at fd's position, retrying an interrupted read;
// got is 0 at the end. 0 or the errno value.
int readSome(int fd, char* buffer, std::size_t size, std::size_t& got);
// Makes the file p, or empties it, for writing, never through a final link
// (ELOOP): the permission bits a new file gets (0644 less the umask).
int createFile(const std::filesystem::path& p, FileHandle& out);
// A new folder in parent whose name starts with prefix and is not guessable
// in advance, made for this user alone. 0 or the errno value.
int makeTempFolder(const std::filesystem::path& parent, std::string_view prefix,
                   std::filesystem::path& out);
// Gives a folder that makeTempFolder made the permission bits any folder
// made there gets (the umask's), so it can take a lasting name. Windows has
// no such bits: a folder inherits its parent's rights.
int giveUsualFolderMode(const std::filesystem::path& folder);

// stat (following links) or lstat; empty when the path is not there.
std::optional<FileInfo> fileInfo(const std::filesystem::path& p, bool followLinks = true);
// The same for a name in an open folder.
std::optional<FileInfo> fileInfo(const Folder& folder, const std::string& name, bool followLinks);

// The longest name of one entry and the longest path the host takes, in the
// units of a path's native text.
#ifdef _WIN32
inline constexpr std::size_t MaxNameLength = 255;
inline constexpr std::size_t MaxPathLength = 32767;
#else
inline constexpr std::size_t MaxNameLength = 255;  // NAME_MAX
inline constexpr std::size_t MaxPathLength = 4096; // PATH_MAX
#endif

// True when this process may write into the file or folder at p (access(W_OK)).
bool canWrite(const std::filesystem::path& p);

// What a player can do when the host refuses this process a folder Pellor
// must write into; the sentence that follows the one naming the folder.
std::string writeRightsAdvice();

// Read-only as Wine sees it: no write permission bit at all (checked on the
// bits, since root may write anyway).
inline bool isReadOnly(unsigned mode) {
    return (mode & 0222u) == 0;
}

// The process's umask, read without changing it.
unsigned processUmask();
// The permission bits Wine gives a file or folder it makes not read-only
// (attrib -r): read and write for the owner, and write wherever group or
// others may read, less the process's umask; bits already there stay. So
// 0444 becomes 0644 under the usual umask 022.
unsigned normalMode(unsigned mode);

// The DOS attribute bits of user.DOSATTRIB as Wine reads them: "0x" in lower
// case and hex digits; any other text holds no bits. Empty without one.
std::optional<unsigned> dosAttributes(const std::filesystem::path& p);
int setDosAttributes(const std::filesystem::path& p, unsigned bits);
int removeDosAttributes(const std::filesystem::path& p);
// The same on an open file.
std::optional<unsigned> dosAttributes(int fd);
int setDosAttributes(int fd, unsigned bits);
int removeDosAttributes(int fd);
// Hidden or system as Wine sees it: a name starting with "." always (Wine
// hides such a name whatever its attribute says), any other by the
// attribute's bits.
bool isHiddenEntry(const std::filesystem::path& p, std::string_view name);

// The DOS attribute bits of the entry name of an open folder, read relative
// to the folder and never through a link (a link holds none of its own).
std::optional<unsigned> dosAttributes(const Folder& folder, const std::string& name);
// The same rule as above for the entry name of an open folder: its own
// attribute, never that of what a link points to.
bool isHiddenEntry(const Folder& folder, const std::string& name);

struct HostEntry {
    std::string name;
    bool isFolder = false; // of what a link points to
    bool isHidden = false; // hidden or system (isHiddenEntry)
};

// The entries of a folder in directory order: not "." or "..", no dangling
// link. Empty with error set on failure.
std::vector<HostEntry> folderEntries(const std::filesystem::path& folder, int* error = nullptr);
// The same without the hidden and system entries.
inline std::vector<HostEntry> visibleEntries(const std::filesystem::path& folder,
                                             int* error = nullptr) {
    std::vector<HostEntry> entries = folderEntries(folder, error);
    std::erase_if(entries, [](const HostEntry& entry) { return entry.isHidden; });
    return entries;
}

// An entry of a names-only listing: what it is comes from the folder read
// itself; only a link, or an entry of a file system that does not say, costs
// a stat (for whether it leads to a folder).
struct ListedEntry {
    std::string name;
    bool isFolder = false; // of what a link points to
    bool isLink = false;
};
// The entries of an open folder in directory order, hidden ones included:
// not "." or "..", no dangling link. No attribute is read, so that a caller
// asks isHiddenEntry only of the names it keeps. 0 or the errno value.
int listEntries(const Folder& folder, std::vector<ListedEntry>& out);

int makeFolder(const std::filesystem::path& p);
int removeEmptyFolder(const std::filesystem::path& p);
int removeFile(const std::filesystem::path& p);
// The same on the entry name of an open folder. removeFile takes a file or a
// link (never what it points to), not a folder.
int makeFolder(const Folder& parent, const std::string& name);
int removeEmptyFolder(const Folder& parent, const std::string& name);
int removeFile(const Folder& folder, const std::string& name);
// Removes the name `name` of a file that is also `other` in otherDir (a hard
// link), also when the file is read-only, and leaves the file's attributes
// as they were for that other name. POSIX removes a name whatever the file's
// permission bits; Windows refuses to delete a read-only file, and the
// attributes belong to the file, not to one of its names.
int removeSecondName(const Folder& dir, const std::string& name, const Folder& otherDir,
                     const std::string& other);
// Renames the regular file `from` over `to`; 0 or the errno value (EXDEV
// across file systems, EINVAL when `from` is not a regular file).
int moveOver(const Folder& fromDir, const std::string& from, const Folder& toDir,
             const std::string& to);
// A saved copy made without copying bytes: `to` (a free name on the same
// file system) becomes a second name of the regular file `from`, and the
// file gets normal attributes (a read-only one normalMode's bits, no hidden
// or system bit). 0 or the errno value; EXDEV (another file
// system), EPERM or EMLINK (no more links there) and EINVAL (not a regular
// file) mean that a real copy is needed.
int linkNormal(const Folder& fromDir, const std::string& from, const Folder& toDir,
               const std::string& to);
// Renames `from` over `to` (atomically replacing it); on failure `from` is
// deleted, so that a temporary file never stays behind.
int renameOrDrop(const Folder& fromDir, const std::string& from, const Folder& toDir,
                 const std::string& to);
// Moves the file or folder `from` to `to`, which must not exist (EEXIST when it
// does); nothing is replaced. Returns 0 or the error number.
int moveNew(const Folder& fromDir, const std::string& from, const Folder& toDir,
            const std::string& to);

// True when the entry exists (without following a final link).
bool exists(const std::filesystem::path& path);
// True for a regular file, not for a link to one.
bool isRegularFile(const std::filesystem::path& path);
// True when both names are links to one and the same file (not following a
// final symbolic link).
bool sameFile(const Folder& aDir, const std::string& a, const Folder& bDir, const std::string& b);

// The names in a folder, hidden ones included, "." and ".." left out.
std::vector<std::string> entries(const Folder& folder);
// An entry's type as its folder's listing tells it. Other is a device, pipe
// or socket; Unknown is where the file system does not say, and the caller
// who needs the type asks for it.
enum class EntryType { Unknown, File, Folder, Link, Other };

// The same, each with its type as the folder tells it.
void forEachEntry(const Folder& folder,
                  const std::function<void(const std::string&, EntryType)>& visit);

// A fresh temporary file in the folder, created exclusively with the given
// permission bits (less the umask): its name starts with TempPrefix, is not
// guessable in advance and is never one a listing shows.
int createTempFile(const Folder& folder, unsigned mode, std::string& name, FileHandle& out);
// A new file without a name in the folder, given one by linkUnnamed when it
// is complete (so a crash leaves nothing behind). EOPNOTSUPP where the file
// system has no unnamed files.
int openUnnamed(const Folder& folder, unsigned mode, FileHandle& out);
// Gives an unnamed file a name, which must be free (EEXIST otherwise);
// ENOENT where /proc is missing.
int linkUnnamed(const FileHandle& file, const Folder& folder, const std::string& name);
// Deletes the temporary files directly in the folder, which only an
// interrupted write leaves; never follows links.
void removeTemps(const Folder& folder);

// Copies the rest of in to out: copy_file_range (reflinks, server-side
// copy), else sendfile, else read and write.
int copyContents(int in, int out);
// Writes all of bytes to fd; 0 or the errno value.
int writeAll(int fd, std::string_view bytes);
// Moves fd's position to offset from the start; 0 or the errno value.
int seek(int fd, std::uint64_t offset);
// Gives out the access and modification times of the source, to the
// nanosecond where the host keeps them; 0 or the errno value.
int copyTimes(const SourceFile& in, int out);

// Flushes a folder's entries (after a rename or unlink in it).
int syncFolder(const Folder& folder);
// Starts writing a file's bytes to disk without waiting for them, so that
// the flush that must wait for them later finds them on their way.
void startWriteBack(int fd);
// Waits until the bytes of the regular file `name` in the folder are on
// disk, through a handle of its own opened without following a link or
// blocking. Anything else of that name is not flushed (EINVAL).
int syncFileData(const Folder& folder, const std::string& name);
// Waits until the bytes of the regular file `name` are written to the disk,
// the same way, without flushing the disk's cache or the file's own entry:
// a journaling file system makes both durable with the next flush of a
// folder, one round for many files.
int waitWriteBack(const Folder& folder, const std::string& name);
// Flushes everything written on the file system that holds the folder: one
// round for a whole batch of copies and renames.
int syncFileSystem(const Folder& folder);
int renameEntry(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes a file or folder normal as Wine's attrib -r -h -s does: normalMode's
// permission bits, and the attribute without its hidden and system bits
// (removed when nothing else is left). A dot name stays hidden.
int resetAttributes(const std::filesystem::path& p);

// Copies a regular file's bytes, permission bits, DOS attributes and times to
// a temporary file beside the target and renames it over the target; a new
// target (replacing false: the caller saw none) is written unnamed and linked
// in when complete. With sync the data is on disk before it takes the
// target's name, and the folder after that.
int copyFileAtomic(const std::filesystem::path& source, const std::filesystem::path& target,
                   bool sync, bool replacing = true);
// Replaces the target's content the same way (keeping its permission bits).
int writeFileAtomic(const std::filesystem::path& target, std::string_view bytes, bool sync,
                    bool replacing = true);

// The same in an open folder, through a named temporary file made with the
// given permission bits (less the umask); the folder's entry is the caller's
// to flush (syncFolder).
int writeFileAtomic(const Folder& folder, const std::string& name, std::string_view bytes,
                    unsigned mode, bool sync);

// Reads a regular file of at most maxBytes. It is opened without blocking
// and without following a final link, so that a FIFO, a device or a link to
// one never stalls or floods the reader: ELOOP for a final link, EISDIR for a
// folder, EINVAL for anything else that is not a regular file, EFBIG for a
// file larger than the bound (from its size, before anything is read).
int readRegularFile(const std::filesystem::path& p, std::uint64_t maxBytes, std::string& out);
#ifndef _WIN32
// The same file, opened and bounded the same way, given to take a piece at a
// time (up to 64 KiB each, in order) instead of held whole; take returns
// false to stop reading. 0 or the errno value, also after pieces were taken.
int readRegularFilePieces(const std::filesystem::path& p, std::uint64_t maxBytes,
                          const std::function<bool(std::string_view)>& take);
#endif
// The same, nothing when the file is missing (error ENOENT) or cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& p, std::uint64_t maxBytes,
                                    int* error = nullptr);
// The reason for a readRegularFile error, as a user reads it.
std::string readErrorText(int error);

// Deletes a folder tree without following links (a link is removed, not its
// target; also when p is one). Without force a read-only file stops nothing
// but stays and is reported; with force read-only files and folders go too.
// On failure failedPath names the first entry that could not be removed.
int removeTree(const std::filesystem::path& p, bool force, std::filesystem::path* failedPath);
// The same for the entry name of an open folder.
int removeTree(const Folder& parent, const std::string& name, bool force,
               std::filesystem::path* failedPath);

// Total bytes of the regular files in and below a folder; links inside are
// not followed.
std::optional<std::uint64_t> treeSize(const std::filesystem::path& folder);

} // namespace pellor::host
