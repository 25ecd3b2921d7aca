// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for discovery until it is built: no launcher's prefix is found,
// and the choice keeps its order over what it is given.
#include "platform/WinePrefixes.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace pellor {

std::vector<FoundPrefix> discoverPrefixes(const std::filesystem::path& /*home*/) {
    return {};
}

std::filesystem::path gameFolderIn(const std::filesystem::path& /*prefix*/) {
    return {};
}

PrefixChoice choosePrefix(const std::optional<std::filesystem::path>& option,
                          const char* winePrefixVariable,
                          const std::optional<std::filesystem::path>& remembered,
                          const std::vector<FoundPrefix>& found,
                          const std::filesystem::path& home) {
    PrefixChoice choice;
    if (option) {
        choice = {*option, PrefixSource::Option, {}};
    } else if (winePrefixVariable && *winePrefixVariable == '/') {
        choice = {winePrefixVariable, PrefixSource::Environment, {}};
    } else if (remembered) {
        choice = {*remembered, PrefixSource::Remembered, {}};
    } else {
        choice = {home / ".wine", PrefixSource::Default, {}};
        const FoundPrefix* holding = nullptr;
        int count = 0;
        for (const FoundPrefix& f : found) {
            if (!f.gameFolder.empty()) {
                holding = &f;
                ++count;
            }
        }
        if (count == 1) {
            choice = {holding->prefix, PrefixSource::Discovered, {}};
        }
    }
    for (const FoundPrefix& f : found) {
        if (f.prefix == choice.prefix) {
            choice.wineBinary = f.wineBinary;
            break;
        }
    }
    return choice;
}

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/";
}

} // namespace pellor
