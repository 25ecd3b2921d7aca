// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HostFiles.h"
#include "platform/Status.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellor::durable {

// The file steps the install engine orders for crash safety, over the host
// layer's primitives. A copy is written under a hidden temporary name beside
// its target (or unnamed) and only then renamed (or linked) into place, so a
// target is either its old or its new self. Failures come back as a Status
// that names the host path.

using host::entries;
using host::exists;
using host::forEachEntry;
using host::isRegularFile;
using host::linkNormal;
using host::makeFolder;
using host::moveOver;
using host::openSource;
using host::readFile;
using host::removeEmptyFolder;
using host::removeTemps;
using host::sameFile;
using host::TempPrefix;
using Source = host::SourceFile;

// "A link, not followed: /path", "Not a file: /path", or the system's text.
std::string sourceError(int error, const std::filesystem::path& path);
// "No such file or directory: /path".
std::string errorText(int error, const std::filesystem::path& path);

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

// Renames `from` over `to` (atomically replacing it); on failure `from` is
// deleted so that no temporary file stays behind.
Status commit(const host::Folder& fromDir, const std::string& from, const host::Folder& toDir,
              const std::string& to);

// What one flush makes durable: the files Pellor wrote and the entries of
// the folders it changed, and nothing else on the disk, so that another
// program's writes never make the engine wait. The folders are held by the
// caller (a FolderNames keeps them open for the whole operation).
//
// A file whose loss would lose the game's own bytes (a saved copy, a game
// file copied back) is flushed on its own (fdatasync). One the mod still
// holds only has its bytes written (waited for, not flushed one by one):
// the flush of its folder then makes it durable with every other file of
// the round on a journaling file system, in one commit and one flush of
// the disk's cache instead of one each.
class FlushList {
public:
    void addFile(const host::Folder& folder, std::string name);
    void addModFile(const host::Folder& folder, std::string name);
    void addFolder(const host::Folder& folder);
    bool empty() const { return m_files.empty() && m_modFiles.empty() && m_folders.empty(); }
    void clear();
    // The files' bytes, then the folders' entries (each folder once), on up
    // to `workers` threads; the reason of the first that failed. Every one
    // is tried. Together: all side by side, one wait on the disk, for a
    // folder nobody reads before it is renamed into place.
    enum class Order { BytesFirst, Together };
    Status flush(unsigned workers = 1, Order order = Order::BytesFirst) const;

private:
    std::vector<std::pair<const host::Folder*, std::string>> m_files;
    std::vector<std::pair<const host::Folder*, std::string>> m_modFiles;
    std::vector<const host::Folder*> m_folders;
};

// Flushes a folder's entries (after a rename or unlink in it).
Status syncFolder(const host::Folder& folder);

// Writes a small file durably: temporary file, fsync, rename, fsync of the folder.
Status writeFile(const std::filesystem::path& file, std::string_view bytes);
Status writeFile(const host::Folder& folder, const std::string& name, std::string_view bytes);

// Deletes the entry name of `parent` and everything below it without
// following symbolic links (a link is unlinked, its target left alone).
// Read-only files go too.
Status removeTree(const host::Folder& parent, const std::string& name);

// Deletes one file or link, refusing a file without write permission (as
// Windows refuses a read-only file; root would otherwise ignore the bits).
Status removeFile(const host::Folder& folder, const std::string& name);

} // namespace pellor::durable
