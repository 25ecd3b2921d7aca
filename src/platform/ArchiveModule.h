// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ArchiveReader.h"

// The module libpellor-archive.so holds openWithLibarchive for the console
// program. Its one entry opens an archive: a reader the caller owns, or null
// with the reason in `reason`. Both sides are built together, so a C++
// object may cross.
namespace pellor::host {

inline constexpr const char* ArchiveEntryName = "pellor_open_archive";
using ArchiveEntry = ArchiveReader* (*)(const ArchiveFile& file, ZipNames names,
                                        std::string& reason);

} // namespace pellor::host
