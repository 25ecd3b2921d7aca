// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ArchiveModule.h"

#include "platform/Libarchive.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) pellor::host::ArchiveReader*
pellor_open_archive(const pellor::host::ArchiveFile& file, pellor::host::ZipNames names,
                    std::string& reason) {
    try {
        return pellor::host::openWithLibarchive(file, names, reason).release();
    } catch (...) {
        reason = "out of memory";
        return nullptr;
    }
}

static_assert(std::is_same_v<decltype(&pellor_open_archive), pellor::host::ArchiveEntry>);
