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
//
// A record of this version also says which install it is (an id that
// Pellor's ledger holds as well) and which game it went into, so that a
// Backup that came from elsewhere is never taken for one of ours and a mod
// is only ever undone in the game it went into.
class InstallRecord {
public:
    struct File {
        std::size_t entry = RootEntry;
        std::string name;
    };
    struct Origin {
        std::string id;
        class PathMapper;

        // The game directory as a record names it (the id left empty): its text,
        // its host path and the host's identity of that folder.
        InstallRecord::Origin gameOrigin(const PathMapper& mapper, std::string_view gameDirectory);
        // One game folder: the same folder on the host (also when moved), or the
        // same host path (also when put back from a copy).
        bool sameGame(const InstallRecord::Origin& a, const InstallRecord::Origin& b);

        // 32 lower-case hex digits, random
        std::string game;         // the game directory's Windows text
        std::string gameHost;     // its host path, as the host spells it
        std::string gameIdentity; // what identifies that folder on the host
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

    // Nothing for a record an earlier version wrote.
    const std::optional<Origin>& origin() const { return m_origin; }
    void setOrigin(Origin origin) { m_origin = std::move(origin); }

private:
    std::optional<Origin> m_origin;
    std::vector<File> m_files;
    std::unordered_set<std::string> m_keys;
};

class PathMapper;

// The game directory as a record names it (the id left empty): its text,
// its host path and the host's identity of that folder.
InstallRecord::Origin gameOrigin(const PathMapper& mapper, std::string_view gameDirectory);
// One game folder: the same folder on the host (also when moved), or the
// same host path (also when put back from a copy).
bool sameGame(const InstallRecord::Origin& a, const InstallRecord::Origin& b);

// 32 lower-case hex digits: the shape of an install's id.
bool isInstallId(std::string_view id);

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
