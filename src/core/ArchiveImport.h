// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/EngineProgress.h"
#include "core/ModEngine.h"
#include "platform/ArchiveReader.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

class FileSystemService;

struct ArchiveImport {
    bool ok = false;
    std::string modName; // the new mod folder's name (when ok)
    // One line naming the archive and the reason (when not ok); for a name
    // that exists already, which mod has it.
    std::string failure;
    NewFolderResult nameRefused = NewFolderResult::Made; // how the name was refused (when not ok)
    // The name the archive gave, when the mod was named otherwise: ".Fleet"
    // would be hidden, so the mod is "Fleet".
    std::string renamedFrom;
    std::vector<std::string> stripped; // wrapper folders stripped, e.g. "My Mod v1.2"
    std::vector<std::string>
        outsideRoot; // what lay outside the mod's root, kept in the mod folder under its own name
    std::vector<std::string> leftOut; // refused entries, each "name: reason"
    bool noKnownFolder = false;       // none of its files is in a folder the game reads
    // Asked to stop (EngineProgress::stopRequested) while it unpacked: no
    // folder is left, and not ok.
    bool stopped = false;
};

// Makes a new mod folder from an archive, read through `open` (platform/Libarchive.h).
// `name` empty: the name of the wrapper folder nearest the mod's root, else the archive's
// file name without extension,
// less any leading dots (a name starting with "." is never listed); a `name` given that
// starts with "." is refused (HiddenName).
// A Backup and Pellor's own hidden names are left out wherever they lie in the archive.
// The caller holds the write lock of the mods folder, as for a new folder.
ArchiveImport addModFromArchive(const FileSystemService& fs, const host::ArchiveOpener& open,
                                std::string_view pellorDirectory,
                                const std::filesystem::path& archive, std::string_view name = {},
                                EngineProgress* progress = nullptr);
// The lines that say what was stripped, kept outside the root, left out, or that no file is
// in a folder the game reads; empty when there is nothing to say. Both front ends show these.
std::vector<std::string> importNotes(const ArchiveImport& result);
// Deletes the hidden temporary folders an interrupted add left in the mods folder: each
// known by the mark an add puts in it first (or, made and not yet marked, empty), never
// by its name alone.
void removeArchiveLeftovers(const FileSystemService& fs, std::string_view pellorDirectory);

} // namespace pellor
