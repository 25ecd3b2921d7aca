// SPDX-License-Identifier: GPL-3.0-or-later
// The registry of a Wine prefix: HKEY_LOCAL_MACHINE is the text file
// <prefix>/system.reg, read whole and parsed by readRegString.
#include "platform/Registry.h"

#include <fstream>
#include <iterator>

namespace pellor {

std::string readRegistryString(const std::filesystem::path& prefix, RegistryRoot root,
                               std::string_view keyPath, std::string_view valueName,
                               std::string_view defaultText) {
    try {
        if (root != RegistryRoot::LocalMachine) {
            return std::string(defaultText);
        }
        std::ifstream in(prefix / "system.reg", std::ios::binary);
        if (!in) {
            return std::string(defaultText);
        }
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) {
            return std::string(defaultText);
        }
        return readRegString(text, keyPath, valueName, defaultText);
    } catch (...) {
        try {
            return std::string(defaultText);
        } catch (...) {
            return {};
        }
    }
}

} // namespace pellor
