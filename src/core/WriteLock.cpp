// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WriteLock.h"

#include "core/FileSystemService.h"
#include "platform/HostFiles.h"

#include <system_error>
#include <vector>

namespace pellor {
namespace {

// The mods folder first, then the game directory: one order for every
// process. A missing mods folder is made, so that it has a lock to take.
// What the holder is doing is noted in the mods folder, hidden (so never
// listed, neither as a mod nor as a mod's file) and removed at the end.
DirectoryLock takeLock(const FileSystemService& fs, std::string_view game, std::string_view pellor,
                       const std::string& activity, std::chrono::milliseconds wait) {
    std::vector<std::filesystem::path> dirs;
    std::filesystem::path note;
    if (auto mods = fs.mapper().toHost(std::string(pellor) + "\\mods")) {
        std::error_code error;
        if (!std::filesystem::is_directory(*mods, error)) {
            (void)host::makeFolder(*mods);
        }
        note = *mods / WriteNoteName;
        dirs.push_back(std::move(*mods));
    }
    if (!game.empty() && fs.isFolder(game)) {
        if (auto host = fs.mapper().toHost(game)) {
            dirs.push_back(std::move(*host));
        }
    }
    return DirectoryLock(dirs, activity, wait, std::move(note));
}

} // namespace

std::string describe(WriteActivity activity, std::string_view mod) {
    const std::string quoted = "'" + std::string(mod) + "'";
    switch (activity) {
    case WriteActivity::Install:
        return "installing " + quoted + " into this game";
    case WriteActivity::Uninstall:
        return "uninstalling " + quoted + " from this game";
    case WriteActivity::Remove:
        return "removing the mod " + quoted;
    case WriteActivity::NewFolder:
        return "making the mod folder " + quoted;
    case WriteActivity::writeModInfo:
        return "writing the ModInfo.txt file of " + quoted;
    case WriteActivity::PasteFile:
        return "pasting a file into " + quoted;
    case WriteActivity::RemoveFile:
        return "removing a file from " + quoted;
    }
    return "changing " + quoted;
}

WriteLock::WriteLock(const FileSystemService& fs, std::string_view gameDirectory,
                     std::string_view pellorDirectory, WriteActivity activity, std::string_view mod,
                     std::chrono::milliseconds wait)
    : m_lock(takeLock(fs, gameDirectory, pellorDirectory, describe(activity, mod), wait)) {
}

} // namespace pellor
