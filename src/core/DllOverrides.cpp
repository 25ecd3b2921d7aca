// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DllOverrides.h"

#include "core/FileSystemService.h"

#include <algorithm>
#include <array>
#include <set>

namespace pellor {

namespace {

// The DLLs Wine builds in that games and their patches bring copies of.
constexpr std::array<std::string_view, 19> WrappedByGames = {
    "d3d8",      "d3d9",      "d3d10",       "d3d10_1", "d3d11",    "d3d12",   "ddraw",
    "dinput",    "dinput8",   "dsound",      "dxgi",    "opengl32", "version", "winmm",
    "xinput1_3", "xinput1_4", "xinput9_1_0", "dbghelp", "winhttp"};

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

// The DLL names a WINEDLLOVERRIDES value sets: "a,b=n;c=" names a, b and c.
std::set<std::string> namedIn(std::string_view value) {
    std::set<std::string> names;
    while (!value.empty()) {
        const std::size_t end = value.find(';');
        std::string_view entry = value.substr(0, end);
        entry = entry.substr(0, entry.find('='));
        while (!entry.empty()) {
            const std::size_t comma = entry.find(',');
            std::string name = lowerAscii(entry.substr(0, comma));
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) {
                name.resize(name.size() - 4);
            }
            if (!name.empty()) {
                names.insert(std::move(name));
            }
            entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
        }
        value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
    }
    return names;
}

} // namespace

std::vector<std::string> nativeGameDlls(const FileSystemService& fs,
                                        std::string_view gameDirectory) {
    std::vector<std::string> dlls;
    if (gameDirectory.empty()) {
        return dlls;
    }
    for (const std::string& name :
         fs.listNames(std::string(gameDirectory) + "\\*.dll", ListMode::FilesOnly)) {
        const std::string base = lowerAscii(name.substr(0, name.size() - 4));
        if (std::find(WrappedByGames.begin(), WrappedByGames.end(), base) != WrappedByGames.end() &&
            std::find(dlls.begin(), dlls.end(), base) == dlls.end()) {
            dlls.push_back(base);
        }
    }
    return dlls;
}

std::string gameDllOverrides(const std::vector<std::string>& dlls, std::string_view playersOwn) {
    const std::set<std::string> players = namedIn(playersOwn);
    std::string ours;
    for (const std::string& dll : dlls) {
        if (!players.contains(dll)) {
            ours += (ours.empty() ? "" : ",") + dll;
        }
    }
    if (!ours.empty()) {
        ours += "=n,b";
    }
    std::string value(playersOwn);
    if (!ours.empty()) {
        value += (value.empty() ? "" : ";") + ours;
    }
    return value;
}

} // namespace pellor
