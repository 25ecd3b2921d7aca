// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Status.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What a directory lock asks of the host, one way on each system; the
// rules of the lock (which files, in which order, how long to wait, who
// writes and who clears the holder's words) are DirectoryLock's own.
namespace pellor::lockfiles {

// Where the lock files may live, the preferred first.
std::vector<std::filesystem::path> candidateFolders();
// Makes the folder when missing and refuses it unless it is the user's own.
Status ownFolder(const std::filesystem::path& folder);

// The text naming the lock of a directory, given with its links resolved:
// two spellings of one directory give one text.
std::string keyText(const std::filesystem::path& directory);
// A path as the messages show it.
std::string pathText(const std::filesystem::path& file);

// Opens (makes) a lock file: its descriptor, or -1 with errno set.
int open(const std::filesystem::path& file);
// Takes the lock without waiting: 0, EWOULDBLOCK while another holds it,
// or the error.
int tryLock(int fd);
// The first line the holder wrote, or nothing.
std::string holderActivity(int fd);
// Replaces what the file says with the holder's activity.
void writeActivity(int fd, std::string_view activity);
// Empties the file.
void clear(int fd);
// Closes it, which releases its lock.
void close(int fd);

} // namespace pellor::lockfiles
