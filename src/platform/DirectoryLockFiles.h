// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Status.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What a directory lock asks of the host, one way on each system; the
// rules of the lock (which directories, in which order, how long to wait,
// who writes and who removes the holder's note) are DirectoryLock's own.
namespace pellor::lockfiles {

// Where the per-user lock files (the single copy's) may live, the
// preferred first.
std::vector<std::filesystem::path> candidateFolders();
// Makes the folder when missing and refuses it unless it is the user's own.
Status ownFolder(const std::filesystem::path& folder);

// A directory opened for its lock, found from the directory itself and
// never from where the process runs.
struct Directory {
    std::filesystem::path path;
    int fd = -1;     // what holds the lock once taken; -1 while it holds nothing
    int error = 0;   // why the directory cannot be locked
    std::string key; // what the directory is: one text for every spelling of it
};
// Opens it without needing the right to write into it.
Directory openDirectory(const std::filesystem::path& directory);
// Takes its lock without waiting: 0, EWOULDBLOCK while another process
// holds it, or the error.
int tryLock(Directory& directory);
// Closes a descriptor of a Directory, which releases its lock.
void close(int fd);

// The holder's note: made (or taken over from a killed holder) with the
// activity in it; its descriptor, or -1 when it cannot be written (the lock
// holds without it).
int writeNote(const std::filesystem::path& file, std::string_view activity);
// Removes the note the descriptor wrote, and closes it.
void removeNote(const std::filesystem::path& file, int fd);
// The first line of a note, or nothing: read bounded, without blocking and
// without following a link.
std::string readNote(const std::filesystem::path& file);

// A path as the messages show it.
std::string pathText(const std::filesystem::path& file);

} // namespace pellor::lockfiles
