// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ArchiveReader.h"

namespace pellor::host {

// The archive reader over libarchive. The window links it; the console
// program loads it from a module when it adds a mod (ArchiveModule.h), so
// that its other commands start without libarchive and what it loads.
std::unique_ptr<ArchiveReader> openWithLibarchive(const ArchiveFile& file, ZipNames names,
                                                  std::string& reason);

} // namespace pellor::host
