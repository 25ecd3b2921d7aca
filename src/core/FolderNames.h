// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/GameFolders.h"
#include "platform/HostFiles.h"
#include "platform/PathMapper.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pellor {

// The entry that stands for the base folder itself in gameFolders().
inline constexpr std::size_t RootEntry = GameFolderCount - 1;

// base + "\" + entry, without the entry's trailing "\" (the base itself for the root).
std::string folderText(std::string_view base, std::size_t entry);
// base + "\" + entry + name.
std::string fileText(std::string_view base, std::size_t entry, std::string_view name);
// entry + name: a file as the game knows it, relative to its folder.
std::string relative(std::size_t entry, std::string_view name);

// Host paths of the files in one base folder's known folders. Each folder is
// read once, names and types together, and every lookup in it is answered
// from that reading without regard to letter case: a walk over many files
// costs no system call per file. The engine is the only one changing these
// folders while it runs, and tells this index what it adds.
//
// Each folder is also opened once, from `root` (an open folder at or above
// the base) down, without following a link on the way: every step in it
// works on that handle, so a known folder that is a link, or becomes one
// while the engine runs, is never entered.
//
// Different folders may be worked on from different threads at once, one
// thread per folder, once each folder's host path is known (folder() called
// for it first): the path mapper is asked from one thread at a time.
class FolderNames {
public:
    FolderNames(const PathMapper& mapper, std::string base, const host::Folder& root)
        : m_mapper(mapper), m_base(std::move(base)), m_root(root) {}

    // The folder's host path, when the mapper gives one.
    std::optional<std::filesystem::path> folder(std::size_t entry);

    // The stored name of the entry of that name (in any letter case) and
    // whether it is a regular file, when there is one.
    struct Found {
        std::string name;
        bool regular = false;
    };
    std::optional<Found> find(std::size_t entry, const std::string& name);

    // The entry of that name (in any letter case), when there is one.
    std::optional<std::filesystem::path> existing(std::size_t entry, const std::string& name);

    // Where a file of that name is or would be made.
    std::optional<std::filesystem::path> file(std::size_t entry, const std::string& name);

    // The folder, open; null (with the reason in error) when it is missing
    // or a link, or a link lies on the way to it.
    const host::Folder* open(std::size_t entry, int* error = nullptr);

    // Makes the folder inside its parent's open handle; 0 or the errno value.
    int make(std::size_t entry);

    // Removes the folder when it is empty, inside its parent's open handle;
    // 0 or the errno value.
    int removeIfEmpty(std::size_t entry);

    // A regular file made under this name since the folder was read.
    void added(std::size_t entry, const std::string& name);

    // Lets go of what was read of the folder; a later lookup reads it again.
    void forget(std::size_t entry);

    // Deletes the temporary files an interrupted run left in the folder and
    // keeps the other names, in one reading of it.
    void removeTemps(std::size_t entry);

private:
    struct Name {
        std::string stored; // the first spelling in directory order
        host::EntryType type = host::EntryType::Unknown;
        bool twins = false; // another entry differs from it in letter case alone
    };
    struct Folder {
        bool resolved = false;
        bool indexed = false;
        bool opened = false;
        std::optional<std::filesystem::path> dir;
        host::Folder handle;
        int openError = 0;
        std::unordered_map<std::string, Name> names; // by folded name
    };

    // The folder's host path relative to the root, when it lies below it.
    std::optional<std::filesystem::path> below(std::size_t entry);
    // The open parent of a known folder below the root and the folder's
    // name in it; a closed folder, with the reason in error, otherwise.
    host::Folder parentOf(std::size_t entry, std::string& name, int& error);
    static void note(Folder& f, const std::string& name, host::EntryType type);
    static bool regular(const std::filesystem::path& path, host::EntryType type);
    Folder& index(std::size_t entry);

    const PathMapper& m_mapper;
    std::string m_base;
    const host::Folder& m_root;
    std::array<Folder, GameFolderCount> m_folders;
};

} // namespace pellor
