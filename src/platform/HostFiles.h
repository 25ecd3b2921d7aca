#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Host-level file primitives under the file-system service: POSIX calls,
// Wine's DOS attributes and the atomic copy. Everything reports an errno
// value (0 for success) so that the caller can name the Windows path in its
// message; nothing here knows about drive letters.
namespace pellor::host {

// Wine's DOS attribute bits as kept in user.DOSATTRIB.
inline constexpr unsigned DosHidden = 0x2;
inline constexpr unsigned DosSystem = 0x4;

// Prefix of the temporary files a copy or atomic write leaves only when it is
// interrupted; hidden by its leading dot, so listings never show one.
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

// An open folder. Steps given one work relative to it, so a name that is
// swapped for a link after the folder was opened is never looked up again.
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // The folder at p, links on the way followed: a base the caller trusts.
    // With followFinal false p itself must not be a link.
    static Folder open(const std::filesystem::path& p, bool followFinal = true,
                       int* error = nullptr);
    // The folder at a relative path below this one ("." for itself): each
    // component is opened on its own without following a link, so a link
    // or ".." anywhere on the way is refused (ELOOP, EINVAL).
    Folder sub(const std::filesystem::path& relative, int* error = nullptr) const;

    int fd() const { return m_fd; }
    // Where the folder was when it was opened; for messages and for the
    // paths of the steps that have no form relative to a folder.
    const std::filesystem::path& path() const { return m_path; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    Folder(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd = -1;
    std::filesystem::path m_path;
};

// stat (following links) or lstat; empty when the path is not there.
std::optional<FileInfo> fileInfo(const std::filesystem::path& p, bool followLinks = true);

// Read-only as Wine sees it: no write permission bit at all (checked on the
// bits, since root may write anyway).
inline bool isReadOnly(unsigned mode) {
    return (mode & 0222u) == 0;
}

// The DOS attribute bits of user.DOSATTRIB ("0x" + hex), empty without one.
std::optional<unsigned> dosAttributes(const std::filesystem::path& p);
int setDosAttributes(const std::filesystem::path& p, unsigned bits);
// The same on an open file.
std::optional<unsigned> dosAttributes(int fd);
int setDosAttributes(int fd, unsigned bits);
// Hidden or system: by the attribute, or by a leading dot without one.
bool isHiddenEntry(const std::filesystem::path& p, std::string_view name);

struct HostEntry {
    std::string name;
    bool isFolder = false; // of what a link points to
};

// The visible entries of a folder in directory order: not "." or "..", no
// hidden or system entry, no dangling link. Empty with error set on failure.
std::vector<HostEntry> visibleEntries(const std::filesystem::path& folder, int* error = nullptr);

int makeFolder(const std::filesystem::path& p);
int removeEmptyFolder(const std::filesystem::path& p);
int removeFile(const std::filesystem::path& p);
int renameEntry(const std::filesystem::path& from, const std::filesystem::path& to);
// Adds write permission where read permission is, and clears the hidden and
// system bits (a dot name gets an explicit "0x0" so that it shows).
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

// Reads a regular file of at most maxBytes. It is opened without blocking
// and without following a final link, so that a FIFO, a device or a link to
// one never stalls or floods the reader: ELOOP for a final link, EISDIR for a
// folder, EINVAL for anything else that is not a regular file, EFBIG for a
// file larger than the bound (from its size, before anything is read).
int readRegularFile(const std::filesystem::path& p, std::uint64_t maxBytes, std::string& out);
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
