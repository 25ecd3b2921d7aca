// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FolderNames.h"

#include "core/DurableFiles.h"
#include "platform/CaseFold.h"
#include "platform/HostNames.h"
#include "platform/PathText.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace pellor {

std::string folderText(std::string_view base, std::size_t entry) {
    std::string_view e = gameFolders()[entry];
    if (e.empty()) {
        return std::string(base);
    }
    e.remove_suffix(1);
    return std::string(base) + "\\" + std::string(e);
}

std::string fileText(std::string_view base, std::size_t entry, std::string_view name) {
    return std::string(base) + "\\" + std::string(gameFolders()[entry]) + std::string(name);
}

std::string relative(std::size_t entry, std::string_view name) {
    return std::string(gameFolders()[entry]) + std::string(name);
}

namespace {

// The mapper keeps what it has read of each folder: one thread at a time.
std::mutex mapperLock;

} // namespace

// A known folder is mapped from its parent's host path, so that the base's
// own components are read once, not once for each of the 78 folders.
std::optional<fs::path> FolderNames::folder(std::size_t entry) {
    Folder& f = m_folders[entry];
    if (!f.resolved) {
        std::optional<fs::path> dir;
        if (entry == RootEntry) {
            const std::lock_guard lock(mapperLock);
            dir = m_mapper.toHost(m_base);
        } else if (const auto parent = folder(knownParent(entry))) {
            const std::lock_guard lock(mapperLock);
            dir = m_mapper.toHostBelow(*parent, knownFolderName(entry));
        }
        f.dir = std::move(dir);
        f.resolved = true;
    }
    return f.dir;
}

std::optional<FolderNames::Found> FolderNames::find(std::size_t entry, const std::string& name) {
    const auto dir = folder(entry);
    if (!dir) {
        return std::nullopt;
    }
    Folder& f = index(entry);
    if (const auto it = f.names.find(foldedKey(name)); it != f.names.end()) {
        const Name& n = it->second;
        if (n.stored == name || !n.twins) {
            return Found{n.stored, regular(*dir / host::pathOf(n.stored), n.type)};
        }
        // Two spellings: the exact one comes first.
        if (durable::exists(*dir / host::pathOf(name))) {
            return Found{name, durable::isRegularFile(*dir / host::pathOf(name))};
        }
        return Found{n.stored, regular(*dir / host::pathOf(n.stored), n.type)};
    }
    // Letters beyond ASCII: let the mapper's own matching decide. Never for
    // a name that ends in a dot or a blank, which the mapper would read
    // without them, as Win32 does: that is another file, maybe the game's.
    if (!endsInDotOrBlank(name) &&
        std::any_of(name.begin(), name.end(), [](char c) { return c & 0x80; })) {
        std::optional<fs::path> mapped;
        {
            const std::lock_guard lock(mapperLock);
            mapped = m_mapper.toHost(fileText(m_base, entry, name));
        }
        if (mapped && durable::exists(*mapped)) {
            return Found{host::textOf(mapped->filename()), durable::isRegularFile(*mapped)};
        }
    }
    return std::nullopt;
}

std::optional<fs::path> FolderNames::existing(std::size_t entry, const std::string& name) {
    if (auto found = find(entry, name)) {
        return *folder(entry) / host::pathOf(found->name);
    }
    return std::nullopt;
}

std::optional<fs::path> FolderNames::file(std::size_t entry, const std::string& name) {
    if (auto found = existing(entry, name)) {
        return found;
    }
    const auto dir = folder(entry);
    return dir ? std::optional<fs::path>(*dir / host::pathOf(name)) : std::nullopt;
}

const host::Folder* FolderNames::open(std::size_t entry, int* error) {
    Folder& f = m_folders[entry];
    if (!f.opened) {
        f.opened = true;
        f.openError = ENOENT;
        if (const auto rel = below(entry)) {
            f.handle = m_root.sub(*rel, &f.openError);
        }
    }
    if (error) {
        *error = f.openError;
    }
    return f.handle ? &f.handle : nullptr;
}

int FolderNames::make(std::size_t entry) {
    std::string name;
    int error = EINVAL;
    const host::Folder parent = parentOf(entry, name, error);
    if (parent) {
        error = durable::makeFolder(parent, name);
    }
    if (error == 0) {
        m_folders[entry].opened = false; // open it afresh at its next use
    }
    return error;
}

int FolderNames::removeIfEmpty(std::size_t entry) {
    // Windows removes a folder only when the last handle to it is closed:
    // this index's own goes first, opened afresh if the folder stays.
    m_folders[entry].handle = host::Folder();
    m_folders[entry].opened = false;
    std::string name;
    int error = EINVAL;
    const host::Folder parent = parentOf(entry, name, error);
    return parent ? durable::removeEmptyFolder(parent, name) : error;
}

host::Folder FolderNames::parentOf(std::size_t entry, std::string& name, int& error) {
    const auto rel = below(entry);
    if (!rel || rel->filename().empty() || *rel == ".") {
        error = EINVAL;
        return host::Folder();
    }
    name = host::textOf(rel->filename());
    error = 0;
    return m_root.sub(rel->parent_path(), &error);
}

void FolderNames::added(std::size_t entry, const std::string& name) {
    Folder& f = m_folders[entry];
    if (f.indexed) {
        note(f, name, host::EntryType::File);
    }
}

void FolderNames::forget(std::size_t entry) {
    Folder& f = m_folders[entry];
    f.indexed = false;
    std::unordered_map<std::string, Name>().swap(f.names);
}

void FolderNames::removeTemps(std::size_t entry) {
    Folder& f = m_folders[entry];
    const host::Folder* h = open(entry);
    if (!h || f.indexed) {
        if (h) {
            durable::removeTemps(*h);
        }
        return;
    }
    std::vector<std::string> temps;
    durable::forEachEntry(*h, [&](const std::string& name, host::EntryType type) {
        if (name.starts_with(durable::TempPrefix)) {
            temps.push_back(name);
        } else {
            note(f, name, type);
        }
    });
    f.indexed = true;
    for (const std::string& name : temps) {
        const auto info = host::fileInfo(*h, name, false);
        if (!info || info->isFolder || host::removeFile(*h, name) != 0) {
            note(f, name, host::EntryType::Unknown); // still there
        }
    }
}

std::optional<fs::path> FolderNames::below(std::size_t entry) {
    const auto dir = folder(entry);
    if (!dir) {
        return std::nullopt;
    }
    fs::path rel = dir->lexically_relative(m_root.path());
    if (rel.empty() || *rel.begin() == "..") {
        return std::nullopt;
    }
    return rel;
}

void FolderNames::note(Folder& f, const std::string& name, host::EntryType type) {
    const auto [it, inserted] = f.names.try_emplace(foldedKey(name), Name{name, type, false});
    if (!inserted && it->second.stored != name) {
        it->second.twins = true;
    }
}

bool FolderNames::regular(const fs::path& path, host::EntryType type) {
    return type == host::EntryType::File ||
           (type != host::EntryType::Folder && durable::isRegularFile(path));
}

FolderNames::Folder& FolderNames::index(std::size_t entry) {
    Folder& f = m_folders[entry];
    if (!f.indexed) {
        if (const host::Folder* h = open(entry)) {
            durable::forEachEntry(
                *h, [&f](const std::string& name, host::EntryType type) { note(f, name, type); });
        }
        f.indexed = true;
    }
    return f;
}

} // namespace pellor
