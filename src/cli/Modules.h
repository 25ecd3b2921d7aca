// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ArchiveReader.h"

#include <string>

namespace pellor::cli {

#ifndef _WIN32
// The entry `entry` of the module `file` in the folder of modules beside this
// program, the module loaded once and for good; null with the reason in
// `failure`.
void* moduleEntry(const char* file, const char* entry, std::string& failure);
#endif

// Opens archives through libpellor-archive.so, loaded at the first archive:
// no other command loads libarchive. On Windows the reader is linked in.
host::ArchiveOpener archiveOpener();

} // namespace pellor::cli
