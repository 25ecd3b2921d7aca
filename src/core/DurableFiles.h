#pragma once

#include "platform/HostFiles.h"
#include "platform/Status.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace pellor::durable {

// Host-level file steps the install engine orders for crash safety. A copy
// is written under a hidden temporary name beside its target (or unnamed)
// and only then renamed (or linked) into place, so a target is either its old
// or its new self.

// The prefix of every temporary file; anything so named that a crash left
// behind may be deleted.
inline constexpr std::string_view TempPrefix = ".pellor-tmp-";

// A file opened for copying, with what the open handle says of it.
class Source {
public:
    Source() = default;
    ~Source();
    Source(Source&& other) noexcept;
    Source& operator=(Source&& other) noexcept;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    int fd() const { return m_fd; }
    const struct stat& info() const { return m_info; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    friend int openSource(const host::Folder&, const std::string&, Source&);
    int m_fd = -1;
    struct stat m_info {};
};

// Opens the entry name of dir for copying: without following a final link
// and without waiting (a pipe or a device would block a read for ever), and
// only when it is a regular file. 0, ELOOP for a link, EINVAL for anything
// that is not a regular file, or the errno value of the open.
int openSource(const host::Folder& dir, const std::string& name, Source& out);
// "A link, not followed: /path", "Not a file: /path", or the system's text.
std::string sourceError(int error, const std::filesystem::path& path);

// Copies the source to a fresh temporary file in `folder`, with the source's
// modification time and normal attributes (write permission wherever read
// permission is). Returns the temporary file's name; on failure nothing is
// left behind.
std::optional<std::string> copyToTemp(const Source& source, const host::Folder& folder,
                                      std::string* reason);

// Copies the source to `name` in `folder`, a name that must be free, in one
// step: the copy is written unnamed and linked in when complete (through a
// temporary name where the file system has no unnamed files), with the
// source's modification time and normal attributes. Nothing is left behind
// on failure.
Status copyNew(const Source& source, const host::Folder& folder, const std::string& name);

// A saved copy made without copying bytes: `to` (a free name on the same
// file system) becomes a second name of the regular file `from`, and the
// file gets normal attributes (write permission wherever read permission is,
// no hidden or system bit). 0 or the errno value; EXDEV (another file
// system), EPERM or EMLINK (no more links there) and EINVAL (not a regular
// file) mean that a real copy is needed.
int linkNormal(const host::Folder& fromDir, const std::string& from, const host::Folder& toDir,
               const std::string& to);

// Renames `from` over `to` (atomically replacing it); on failure `from` is
// deleted so that no temporary file stays behind.
Status commit(const host::Folder& fromDir, const std::string& from, const host::Folder& toDir,
              const std::string& to);

// Renames the regular file `from` over `to`; 0 or the errno value (EXDEV
// across file systems, EINVAL when `from` is not a regular file).
int moveOver(const host::Folder& fromDir, const std::string& from, const host::Folder& toDir,
             const std::string& to);
// "No such file or directory: /path".
std::string errorText(int error, const std::filesystem::path& path);

// Flushes everything written on the file system that holds the folder: one
// round for a whole batch of copies and renames.
Status syncFileSystem(const host::Folder& folder);

// Flushes a folder's entries (after a rename or unlink in it).
Status syncFolder(const host::Folder& folder);

// Writes a small file durably: temporary file, fsync, rename, fsync of the folder.
Status writeFile(const std::filesystem::path& file, std::string_view bytes);
Status writeFile(const host::Folder& folder, const std::string& name, std::string_view bytes);
// Reads a regular file of at most maxBytes, never blocking on a FIFO nor
// following a final link; nothing when it is missing (error ENOENT) or cannot
// be read (error as host::readRegularFile gives it).
std::optional<std::string> readFile(const std::filesystem::path& file, std::uint64_t maxBytes,
                                    int* error = nullptr);

// Deletes the temporary files directly in `folder`; never follows links.
void removeTemps(const host::Folder& folder);

// Deletes the entry name of `parent` and everything below it without
// following symbolic links (a link is unlinked, its target left alone).
// Read-only files go too.
Status removeTree(const host::Folder& parent, const std::string& name);

// Deletes one file or link, refusing a file without write permission (as
// Windows refuses a read-only file; root would otherwise ignore the bits).
Status removeFile(const host::Folder& folder, const std::string& name);
// Makes a folder, or removes an empty one.
int makeFolder(const host::Folder& parent, const std::string& name);
int removeEmptyFolder(const host::Folder& parent, const std::string& name);

// True when the entry exists (without following a final link).
bool exists(const std::filesystem::path& path);
// True for a regular file, not for a link to one.
bool isRegularFile(const std::filesystem::path& path);
// True when both names are links to one and the same file (not following a
// final symbolic link).
bool sameFile(const host::Folder& aDir, const std::string& a, const host::Folder& bDir,
              const std::string& b);

// The names in a folder, hidden ones included, "." and ".." left out.
std::vector<std::string> entries(const host::Folder& folder);
// The same, each with its type as the folder tells it (a DT_ value of
// <dirent.h>, DT_UNKNOWN where the file system does not say).
void forEachEntry(const host::Folder& folder,
                  const std::function<void(const std::string&, unsigned char)>& visit);

} // namespace pellor::durable
