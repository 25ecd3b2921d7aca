// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PathMapper.h"
#include "platform/Status.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

enum class ListMode { FilesOnly, WithFolders };

// Whether a copy or write must be on disk before it returns: Synced flushes
// the new file before it replaces the target and the folder after that.
enum class Durability { Normal, Synced };

struct DirEntry {
    std::string name; // its Windows text, in its stored letter case (valid UTF-8)
    bool isFolder = false;
    std::string hostName; // the bytes stored on the host; name maps back to them
};

class FolderFiles;

// A folder already found on the host: its Windows text, for the names in
// reasons, and the host path it was found at.
struct MappedFolder {
    std::string text;
    std::filesystem::path host;
};

// Wine's directory order (without regard to letter case, then byte-wise), as
// list() sorts its entries.
void sortAsWine(std::vector<DirEntry>& entries);

// The file operations every part of Pellor uses, on Windows path texts
// ("C:\Program Files\Activision\Pellor\mods\My Mod\odf\ships\*"), with the
// semantics Windows programs expect under Wine: names match without regard to
// letter case, "*" and "?" patterns, hidden and system entries are never
// listed, read-only means no write bit. Failures come back as a Status with a
// reason; nothing here shows a message.
class FileSystemService {
public:
    explicit FileSystemService(PathMapper mapper);

    const PathMapper& mapper() const { return m_mapper; }

    // Entries matching the last component of the pattern, sorted as Wine
    // sorts a directory (without regard to letter case, then with it). A
    // name without wildcards lists the one entry Wine gives for it: that
    // spelling when the folder holds it, else the first of its letter-case
    // twins in that order (nothing when that entry is hidden, or a folder in
    // a listing of files). A pattern ending in "\" lists the folder's
    // contents like "\*". With
    // folders, a listing of a folder's contents starts with "." and "..".
    // Every name listed works as a component of a path text: a host name
    // Windows could not hold as one name ("\", "*", a control character) is
    // left out, and so is a name that is no UTF-8 whose Windows text another
    // entry of the folder has already; skipped gets each one's reason.
    std::vector<DirEntry> list(std::string_view pattern, ListMode mode,
                               std::vector<std::string>* skipped = nullptr) const;
    // The same listing for callers that must tell an empty folder from one
    // that cannot be read: a missing folder lists nothing and succeeds, a
    // folder that exists but cannot be opened is a failure with its reason.
    Status list(std::string_view pattern, ListMode mode, std::vector<DirEntry>& entries,
                std::vector<std::string>* skipped = nullptr) const;
    std::vector<std::string> listNames(std::string_view pattern, ListMode mode,
                                       std::vector<std::string>* skipped = nullptr) const;
    // The files of one folder ("<folder>" or "<folder>\") by name alone, as
    // list("<folder>\*", FilesOnly) would give them but unsorted and before
    // the hidden test, which costs an attribute read for each name: out
    // answers it for the names the caller keeps. A missing folder has no
    // files; one that cannot be read is a failure, as with list().
    Status listFiles(std::string_view folder, FolderFiles& out) const;
    // The same two listings of a folder found already, by the names that
    // match a pattern of one component ("*.*"), without mapping its text
    // again: a walk over many folders pays for each folder's path once.
    Status list(const MappedFolder& folder, std::string_view match, ListMode mode,
                std::vector<DirEntry>& entries, std::vector<std::string>* skipped = nullptr) const;
    Status listFiles(const MappedFolder& folder, FolderFiles& out) const;

    // The first name a listing with folders of exactly this path returns:
    // the stored name of the folder or file, "." for a path ending in "\"
    // whose folder exists, or the empty text when nothing is there.
    std::string folderTest(std::string_view path) const;

    bool isFolder(std::string_view path) const;
    bool isFile(std::string_view path) const;

    Status makeFolder(std::string_view path);     // one level; fails if it exists
    Status removeFolder(std::string_view path);   // empty folders only
    Status deleteFiles(std::string_view pattern); // files only; read-only fails
    // Overwrites the target, fails when it is read-only, keeps the source's
    // modification time, and never leaves a half-written target behind.
    // A temporary ".pellor-tmp-*" file beside the target (hidden, so never
    // listed) is renamed into place.
    Status copyFile(std::string_view source, std::string_view target);
    Status copyFile(std::string_view source, std::string_view target, Durability durability);
    Status resetAttributes(std::string_view path); // not read-only, hidden or system
    Status rename(std::string_view oldPath, std::string_view newPath);
    // With force, deletes read-only files too; never follows a symbolic link
    // out of the tree (the link itself is removed).
    Status deleteFolder(std::string_view path, bool force);

    // Whole-file access for the small files Pellor reads and writes
    // (ModInfo.txt, ODF files, pictures). Bytes as stored. Only a regular
    // file of at most maxBytes is read; a FIFO, a device, a link or a larger
    // file fails at once with its reason.
    std::optional<std::string> readFile(std::string_view path, std::uint64_t maxBytes,
                                        std::string* reason = nullptr) const;
    // Writes a temporary file beside the target and renames it into place:
    // on failure the old file stays as it was.
    Status writeFileAtomic(std::string_view path, std::string_view bytes);
    Status writeFileAtomic(std::string_view path, std::string_view bytes, Durability durability);

    // Total size in bytes of every file in and below the folder.
    std::optional<std::uint64_t> folderSize(std::string_view path) const;
    // The folder's path in Wine's 8.3 form, e.g. "C:\PROG~FBU\ACTI~QHY\STAR~42I".
    std::optional<std::string> shortPath(std::string_view path) const;
    // The folder's path in its stored names, e.g. "C:\Program Files\...".
    std::optional<std::string> longPath(std::string_view path) const;

private:
    std::optional<std::string> folderText(std::string_view path,
                                          std::string (*component)(std::string_view)) const;

    PathMapper m_mapper;
};

} // namespace pellor
