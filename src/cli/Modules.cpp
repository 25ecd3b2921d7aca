// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Modules.h"

#ifdef _WIN32
#include "platform/Libarchive.h"
#else
#include "platform/ArchiveModule.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#endif

namespace pellor::cli {

#ifndef _WIN32
void* moduleEntry(const char* file, const char* entry, std::string& failure) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        failure = "cannot find this program's folder: " + error.message();
        return nullptr;
    }
    const std::filesystem::path module =
        (program.parent_path() / PELLOR_MODULE_FOLDER / file).lexically_normal();
    // Never unloaded: what a module links (Qt) is not made to be.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* found = handle ? dlsym(handle, entry) : nullptr;
    if (!found) {
        const char* reason = dlerror();
        failure = reason ? reason : "no entry in " + module.string();
    }
    return found;
}
#endif

host::ArchiveOpener archiveOpener() {
#ifdef _WIN32
    return host::openWithLibarchive;
#else
    return [](const host::ArchiveFile& file, host::ZipNames names,
              std::string& reason) -> std::unique_ptr<host::ArchiveReader> {
        static std::string failure;
        static const auto open = reinterpret_cast<host::ArchiveEntry>(
            moduleEntry("libpellor-archive.so", host::ArchiveEntryName, failure));
        if (!open) {
            reason = "the archive reader cannot be loaded: " + failure;
            return nullptr;
        }
        return std::unique_ptr<host::ArchiveReader>(open(file, names, reason));
    };
#endif
}

} // namespace pellor::cli
