// SPDX-License-Identifier: GPL-3.0-or-later
// The registry on Windows: the values are the system's own, read as the
// 32-bit game reads them (the 32-bit view of HKEY_LOCAL_MACHINE, which on a
// 64-bit Windows is Software\Wow6432Node), REG_SZ only.
#include "platform/Registry.h"

#include "platform/RegistryDefault.h"
#include "platform/win32/Win32Files.h"

#include <cwchar>
#include <windows.h>

namespace pellor {

namespace {

// A value longer than this is no path the game wrote; it is not read.
constexpr DWORD MaxValueBytes = 64 * 1024;

std::optional<std::string> readSz(HKEY key, const std::wstring& valueName) {
    // REG_SZ alone: without RRF_NOEXPAND a REG_EXPAND_SZ would be expanded
    // and handed over as a REG_SZ.
    constexpr DWORD flags = RRF_RT_REG_SZ | RRF_NOEXPAND;
    DWORD size = 0;
    DWORD type = 0;
    LSTATUS rc = RegGetValueW(key, nullptr, valueName.c_str(), flags, &type, nullptr, &size);
    for (int round = 0; round < 4 && rc == ERROR_SUCCESS; ++round) {
        if (size > MaxValueBytes) {
            return std::nullopt;
        }
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        rc = RegGetValueW(key, nullptr, valueName.c_str(), flags, &type, data.data(), &got);
        if (rc == ERROR_SUCCESS) {
            if (type != REG_SZ) {
                return std::nullopt;
            }
            // Cut at the first NUL, as the reader of Wine's file does.
            data.resize(std::wcslen(data.c_str()));
            return win32::toUtf8(data);
        }
        if (rc == ERROR_MORE_DATA) {
            size = got; // the value grew between the calls
            rc = ERROR_SUCCESS;
        }
    }
    return std::nullopt;
}

} // namespace

// The prefix means nothing here: Windows is the one "prefix" there is.
std::string readRegistryString(const std::filesystem::path& /*prefix*/, RegistryRoot root,
                               std::string_view keyPath, std::string_view valueName,
                               std::string_view defaultText) {
    return readOrDefault(defaultText, [&] {
        if (root != RegistryRoot::LocalMachine) {
            return std::string(defaultText);
        }
        std::wstring path = win32::toWide(keyPath);
        for (wchar_t& c : path) {
            if (c == L'/') {
                c = L'\\';
            }
        }
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                          &key) != ERROR_SUCCESS) {
            return std::string(defaultText);
        }
        auto value = readSz(key, win32::toWide(valueName));
        RegCloseKey(key);
        return value ? *value : std::string(defaultText);
    });
}

} // namespace pellor
