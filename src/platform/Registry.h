// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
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

// The same read from a text given in pieces, in order, so that a file need
// not be held whole: a piece may end anywhere, inside a line too. take()
// is false once nothing more is needed (the text is no Wine registry);
// value() comes after the last piece. Unlike readRegString it may throw
// (std::bad_alloc): the caller gives the default then.
class RegistryValueReader {
public:
    RegistryValueReader(std::string_view keyPath, std::string_view valueName);
    ~RegistryValueReader();
    RegistryValueReader(const RegistryValueReader&) = delete;
    RegistryValueReader& operator=(const RegistryValueReader&) = delete;

    bool take(std::string_view piece);
    std::string value(std::string_view defaultText);

private:
    class Scan;
    void giveLine(std::string_view line);

    std::unique_ptr<Scan> m_scan;
    std::string m_partial; // the start of a line the next piece ends
    bool m_going = true;
};

// The registry of the prefix, as a 32-bit Windows program sees it: HKEY_LOCAL_MACHINE
// is <prefix>/system.reg. Only reads.
std::string readRegistryString(const std::filesystem::path& prefix, RegistryRoot root,
                               std::string_view keyPath, std::string_view valueName,
                               std::string_view defaultText);

} // namespace pellor
