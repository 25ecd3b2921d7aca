// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pellor {

// LocalMachine is HKEY_LOCAL_MACHINE; the name differs because <windows.h>
// makes HKEY_LOCAL_MACHINE a macro.
enum class RegistryRoot { LocalMachine };

// Reads a REG_SZ value from a Wine registry text (the contents of system.reg).
// Any other type, a missing key or value and a malformed text give the default.
// The data is cut at its first NUL. Never throws.
std::string readRegString(std::string_view registryText, std::string_view keyPath,
                          std::string_view valueName, std::string_view defaultText);

// The registry of the prefix, as a 32-bit Windows program sees it: HKEY_LOCAL_MACHINE
// is <prefix>/system.reg. Only reads.
std::string readRegistryString(const std::filesystem::path& prefix, RegistryRoot root,
                               std::string_view keyPath, std::string_view valueName,
                               std::string_view defaultText);

} // namespace pellor
