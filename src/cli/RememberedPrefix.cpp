// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/RememberedPrefix.h"

#ifndef _WIN32
#include "settings/SettingsModule.h"

#include <dlfcn.h>
#include <system_error>
#endif

namespace pellor::cli {

RememberedRead readRememberedPrefix() {
    RememberedRead read;
#ifndef _WIN32
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        read.failure = "cannot find this program's folder: " + error.message();
        return read;
    }
    const std::filesystem::path module =
        (program.parent_path() / PELLOR_SETTINGS_MODULE).lexically_normal();
    // Loaded for good: Qt is not unloaded while the program runs.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        handle ? reinterpret_cast<RememberedPrefixEntry>(dlsym(handle, RememberedPrefixEntryName))
               : nullptr;
    if (!entry) {
        const char* reason = dlerror();
        read.failure = reason ? reason : "no entry in " + module.string();
        return read;
    }
    if (const char* text = entry(); !text) {
        read.failure = "the settings could not be read";
    } else if (*text != '\0') {
        read.prefix = std::filesystem::path(text);
    }
#endif
    return read;
}

} // namespace pellor::cli
