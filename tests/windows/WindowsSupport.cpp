// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowsSupport.h"

#include "platform/HostFiles.h"
#include "platform/win32/Win32Files.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <windows.h>

namespace pellor::test {

TempFolder::TempFolder() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / (L"pellor-test-" + std::to_wstring(random()));
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempFolder::~TempFolder() {
    (void)host::removeTree(m_path, true, nullptr);
}

std::string TempFolder::text() const {
    return win32::toUtf8(m_path.native());
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write the fixture file");
    }
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned long attributesOf(const std::filesystem::path& p) {
    return GetFileAttributesW(win32::longPath(p).c_str());
}

void setAttributes(const std::filesystem::path& p, unsigned long attributes) {
    if (!SetFileAttributesW(win32::longPath(p).c_str(), attributes)) {
        throw std::runtime_error("cannot set the fixture's attributes");
    }
}

int runProgram(const std::vector<std::wstring>& argv) {
    std::wstring line;
    for (const auto& arg : argv) {
        line += (line.empty() ? L"\"" : L" \"") + arg + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace pellor::test
