#pragma once

#include "platform/Status.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellor::durable {

// Host-level file steps the install engine orders for crash safety. A copy
// is written under a hidden temporary name beside its target (or unnamed)
// and only then renamed (or linked) into place, so a target is either its old
// or its new self.

// The prefix of every temporary file; anything so named that a crash left
// behind may be deleted.
inline constexpr std::string_view TempPrefix = ".pellor-tmp-";

// Copies `source` (following links) to a fresh temporary file in `folder`,
// with the source's modification time and normal attributes (write permission
// wherever read permission is). Returns the temporary file's path; on failure
// nothing is left behind.
std::optional<std::filesystem::path> copyToTemp(const std::filesystem::path& source,
                                                const std::filesystem::path& folder,
                                                std::string* reason);

// Copies `source` to `target`, a name that must be free, in one step: the
// copy is written unnamed and linked in when complete (through a temporary
// name where the file system has no unnamed files), with the source's
// modification time and normal attributes. Nothing is left behind on failure.
Status copyNew(const std::filesystem::path& source, const std::filesystem::path& target);

// A saved copy made without copying bytes: `target` (a free name on the same
// file system) becomes a second name of the regular file `source`, and the
// file gets normal attributes (write permission wherever read permission is,
// no hidden or system bit). 0 or the errno value; EXDEV (another file
// system), EPERM or EMLINK (no more links there) and EINVAL (not a regular
// file) mean that a real copy is needed.
int linkNormal(const std::filesystem::path& source, const std::filesystem::path& target);

// Renames `from` over `to` (atomically replacing it); on failure `from` is
// deleted so that no temporary file stays behind.
Status commit(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` over `to`; 0 or the errno value (EXDEV across file systems).
int moveOver(const std::filesystem::path& from, const std::filesystem::path& to);
// "No such file or directory: /path".
std::string errorText(int error, const std::filesystem::path& path);

// Flushes everything written on the file system that holds `anyPath`: one
// round for a whole batch of copies and renames.
Status syncFileSystem(const std::filesystem::path& anyPath);

// Flushes a folder's entries (after a rename or unlink in it).
Status syncFolder(const std::filesystem::path& folder);

// Writes a small file durably: temporary file, fsync, rename, fsync of the folder.
Status writeFile(const std::filesystem::path& file, std::string_view bytes);
// Reads a regular file of at most maxBytes, never blocking on a FIFO nor
// following a final link; nothing when it is missing (error ENOENT) or cannot
// be read (error as host::readRegularFile gives it).
std::optional<std::string> readFile(const std::filesystem::path& file, std::uint64_t maxBytes,
                                    int* error = nullptr);

// Deletes the temporary files directly in `folder`; never follows links.
void removeTemps(const std::filesystem::path& folder);

// Deletes a tree without following symbolic links (a link is unlinked, its
// target left alone). Read-only files go too.
Status removeTree(const std::filesystem::path& path);

// Deletes one file or link, refusing a file without write permission (as
// Windows refuses a read-only file; root would otherwise ignore the bits).
Status removeFile(const std::filesystem::path& file);

// True when the entry exists (without following a final link).
bool exists(const std::filesystem::path& path);
bool isRegularFile(const std::filesystem::path& path); // follows links
// True when both names are links to one and the same file (not following a
// final symbolic link).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// True when some folder on the way from `base` down to `path` (inclusive) is a
// symbolic link; `path` must lie below `base`.
bool passesLink(const std::filesystem::path& base, const std::filesystem::path& path);

// The names in a folder, hidden ones included, "." and ".." left out.
std::vector<std::string> entries(const std::filesystem::path& folder);
// The same, each with its type as the folder tells it (a DT_ value of
// <dirent.h>, DT_UNKNOWN where the file system does not say).
void forEachEntry(const std::filesystem::path& folder,
                  const std::function<void(const std::string&, unsigned char)>& visit);

} // namespace pellor::durable
