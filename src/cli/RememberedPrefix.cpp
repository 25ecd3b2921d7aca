// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/RememberedPrefix.h"

#ifndef _WIN32
#include "cli/Modules.h"
#include "settings/SettingsModule.h"
#endif

namespace pellor::cli {

RememberedRead readRememberedPrefix() {
    RememberedRead read;
#ifndef _WIN32
    const auto entry = reinterpret_cast<RememberedPrefixEntry>(
        moduleEntry("libpellor-settings.so", RememberedPrefixEntryName, read.failure));
    if (!entry) {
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
