// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What the Windows platform tests share: a fresh folder of real files, and
// real processes.
namespace pellor::test {

// A fresh folder below the user's temporary folder, removed again (read-only
// files too) when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The folder as a Windows text (UTF-8), for the code that takes texts.
    std::string text() const;

private:
    std::filesystem::path m_path;
};

// Creates parent folders as needed.
void writeFile(const std::filesystem::path& file, std::string_view bytes);
std::string readFile(const std::filesystem::path& file);
// The raw Win32 attributes (GetFileAttributesW); INVALID_FILE_ATTRIBUTES when missing.
unsigned long attributesOf(const std::filesystem::path& p);
void setAttributes(const std::filesystem::path& p, unsigned long attributes);

// Runs a program with these arguments, waits for it and gives its exit code
// (-1 when it could not be started).
int runProgram(const std::vector<std::wstring>& argv);

// True when the tests run under Wine (ntdll exports wine_get_version).
bool underWine();

} // namespace pellor::test
