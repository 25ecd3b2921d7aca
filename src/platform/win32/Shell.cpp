// SPDX-License-Identifier: GPL-3.0-or-later
// The shell on Windows: ShellExecuteW opens a file with its program, a
// folder in Explorer, a web address in the browser and a batch file in the
// command interpreter, so the game's batch file is opened like anything else.
#include "platform/Shell.h"

#include "platform/win32/Win32Files.h"

#include <map>
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <shellapi.h>

namespace pellor {

namespace {

std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message =
        n > 0 && text ? std::wstring(text, n) : L"error " + std::to_wstring(error);
    if (text) {
        LocalFree(text);
    }
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
        message.pop_back();
    }
    return win32::toUtf8(message);
}

bool isWebAddress(std::string_view target) {
    return target.starts_with("http://") || target.starts_with("https://") ||
           target.starts_with("mailto:");
}

// One argument as the C runtime's command-line parser reads it back.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring commandLine(const std::vector<std::string>& argv) {
    std::wstring line;
    for (const auto& arg : argv) {
        if (!line.empty()) {
            line += L' ';
        }
        appendQuoted(line, win32::toWide(arg));
    }
    return line;
}

// The process's environment with each "NAME=value" of changes in place of
// that variable (names without regard to letter case, as Windows keeps them).
std::wstring environmentBlock(const std::vector<std::string>& changes) {
    std::map<std::wstring, std::wstring> byName; // upper-case name -> "NAME=value"
    auto add = [&](std::wstring entry) {
        const std::size_t eq = entry.find(L'=', 1); // "=C:" entries start with "="
        std::wstring name = entry.substr(0, eq);
        CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
        byName[name] = std::move(entry);
    };
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += std::wcslen(p) + 1) {
            add(p);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& change : changes) {
        add(win32::toWide(change));
    }
    std::wstring out;
    for (const auto& [name, entry] : byName) {
        out += entry;
        out += L'\0';
    }
    out += L'\0';
    return out;
}

} // namespace

HostShell::HostShell(PathMapper mapper, std::filesystem::path wineBinary)
    : m_mapper(std::move(mapper)), m_wineBinary(std::move(wineBinary)) {
}

std::vector<std::string> HostShell::commandFor(std::string_view target) const {
    if (target.empty()) {
        return {};
    }
    if (isWebAddress(target)) {
        return {"open", std::string(target)};
    }
    const auto host = m_mapper.toHost(target);
    if (!host) {
        return {};
    }
    return {"open", win32::toUtf8(win32::withoutLongPrefix(host->native()))};
}

Status HostShell::openWithShell(std::string_view target) {
    return startProgram(target);
}

// Windows has no Wine to tell which DLLs to load: the game takes its own.
Status HostShell::startProgram(std::string_view target, const std::vector<std::string>&) {
    const auto command = commandFor(target);
    if (command.empty()) {
        return Status::failure("Nothing to open: " + std::string(target));
    }
    const std::wstring file = win32::toWide(command[1]);
    std::wstring folder;
    if (!isWebAddress(target)) {
        folder = std::filesystem::path(file).parent_path().native();
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        return Status::failure(systemMessage(GetLastError()) + ": " + std::string(target));
    }
    return Status::success();
}

std::string HostShell::wineProgram() const {
    return {}; // Windows runs its programs itself
}

void HostShell::usePrefix(const std::filesystem::path& prefix,
                          const std::filesystem::path& wineBinary) {
    m_mapper = PathMapper(prefix);
    m_wineBinary = wineBinary;
}

std::vector<std::string> HostShell::environmentFor(const std::vector<std::string>&) const {
    return {};
}

// ShellExecuteExW says itself why a target cannot be opened.
std::string_view HostShell::notFoundAdvice(const std::vector<std::string>&) {
    return {};
}

namespace {

Status startProcess(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment) {
    if (argv.empty()) {
        return Status::failure("no program to start");
    }
    std::wstring line = commandLine(argv);
    std::wstring block;
    if (!environment.empty()) {
        block = environmentBlock(environment);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS,
                        block.empty() ? nullptr : block.data(), nullptr, &startup, &process)) {
        return Status::failure(systemMessage(GetLastError()) + ": " + argv.front());
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return Status::success();
}

} // namespace

bool startDetached(const std::vector<std::string>& argv) {
    return startProcess(argv, {}).ok();
}

Status startDetachedChecked(const std::vector<std::string>& argv,
                            const std::vector<std::string>& environment, std::string_view) {
    return startProcess(argv, environment);
}

} // namespace pellor
