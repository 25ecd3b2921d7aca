// SPDX-License-Identifier: GPL-3.0-or-later
// The registry of a Wine prefix: HKEY_LOCAL_MACHINE is the text file
// <prefix>/system.reg, read in pieces and parsed as readRegString parses it.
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
        // It is read in pieces rather than whole: a fresh prefix's is 1.5 MB,
        // and every command reads it, the first touch of that much new
        // memory costing more than the reading.
        RegistryValueReader reader(keyPath, valueName);
        if (host::readRegularFilePieces(
                prefix / "system.reg", MaxRegistryFile,
                [&reader](std::string_view piece) { return reader.take(piece); }) != 0) {
            return std::string(defaultText);
        }
        return reader.value(defaultText);
    });
}

} // namespace pellor
