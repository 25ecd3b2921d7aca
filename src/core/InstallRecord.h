// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FolderNames.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pellor {

// The install record: the game files an install added, kept in Backup
// under AddedListName. Each is kept as its folder's table entry
// and its name, NUL-terminated, so that every name the host allows (line
// breaks, backslashes) comes back exactly. Earlier versions wrote one
// relative path a line; those are still read.
class InstallRecord {
public:
    struct File {
        std::size_t entry = RootEntry;
        std::string name;
    };

    // Nothing when the bytes are no record this program wrote.
    static std::optional<InstallRecord> parse(std::string_view bytes);
    std::string format() const;

    // Lists the file, also one listed already.
    void append(File file);
    // Lists the file unless one of that folder and name (in any letter
    // case) is listed already.
    void addIfUnlisted(File file);
    bool contains(std::size_t entry, std::string_view name) const;
    const std::vector<File>& files() const { return m_files; }

private:
    std::vector<File> m_files;
    std::unordered_set<std::string> m_keys;
};

// A lookup key of a file by folder and name, without regard to letter case.
std::string fileKey(std::size_t entry, std::string_view name);

// The record of a Backup, read without blocking and within its bound.
struct RecordRead {
    std::optional<InstallRecord> record;
    // Why one that is there cannot be used (a FIFO, a link, far too large,
    // not a record): acting without it could delete the game's own files, so
    // nothing is done. Empty when there is none.
    std::string unreadable;
    bool notARecord = false; // it was read, but is no record this program wrote
};
RecordRead readRecord(const std::filesystem::path& backupHost);

} // namespace pellor
