// SPDX-License-Identifier: GPL-3.0-or-later
// On Windows there is no Wine prefix: the game is installed on the system
// itself. No launcher is read, and the chosen "prefix" is empty unless the
// option names one, which the path mapper then ignores.
#include "platform/WinePrefixes.h"

#include "platform/win32/Win32Files.h"

#include <cstdlib>

namespace pellor {

std::vector<FoundPrefix> discoverPrefixes(const std::filesystem::path&, const GameFolderOf&) {
    return {};
}

PrefixChoice choosePrefix(const std::optional<std::filesystem::path>& option, const char*,
                          const RememberedPrefixRead&,
                          const std::vector<FoundPrefix>&, const std::filesystem::path&) {
    if (option) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(*option, ec);
        return {ec ? *option : absolute, PrefixSource::Option, {}};
    }
    return {};
}

std::filesystem::path homeFolder() {
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    return profile && *profile ? std::filesystem::path(profile) : std::filesystem::path();
}

std::string pellorDirectoryText(std::string_view) {
    return win32::toUtf8(win32::programFolder().native());
}

} // namespace pellor
