// SPDX-License-Identifier: GPL-3.0-or-later
// The registry of a Wine prefix: HKEY_LOCAL_MACHINE is the text file
// <prefix>/system.reg, read whole and parsed by readRegString.
#include "platform/HostFiles.h"
#include "platform/Registry.h"
#include "platform/RegistryDefault.h"

#include <cstdint>

namespace pellor {

namespace {

// Wine's registry of a large prefix runs to a few megabytes.
constexpr std::uint64_t MaxRegistryFile = 64ull * 1024 * 1024;

} // namespace

std::string readRegistryString(const std::filesystem::path& prefix, RegistryRoot root,
                               std::string_view keyPath, std::string_view valueName,
                               std::string_view defaultText) {
    return readOrDefault(defaultText, [&] {
        if (root != RegistryRoot::LocalMachine) {
            return std::string(defaultText);
        }
        // A regular file within a bound, never waited for: a prefix may be
        // anybody's folder, and a pipe named system.reg must not hold start-up.
        const std::optional<std::string> text =
            host::readFile(prefix / "system.reg", MaxRegistryFile);
        if (!text) {
            return std::string(defaultText);
        }
        return readRegString(*text, keyPath, valueName, defaultText);
    });
}

} // namespace pellor
