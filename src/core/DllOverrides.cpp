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

// Changes only the bytes A to Z, whatever the locale, so the bytes of a UTF-8 name beyond ASCII
// stay as they are.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

// One entry of a WINEDLLOVERRIDES value: "a,b=n" sets a and b to n.
struct Entry {
    std::vector<std::string> names; // as written
    std::string mode;               // with its "=", or empty
};

// The key under which names are compared: "D3D8.dll" and "d3d8" both give "d3d8". A name that is
// only ".dll" is kept whole, so the key of a non-empty name is never empty.
std::string baseName(std::string_view name) {
    std::string base = lowerAscii(name);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".dll") == 0) {
        base.resize(base.size() - 4);
    }
    return base;
}

// Splits at ";", then at the first "=", then at ",": "d3d8,winmm=n;dxgi" gives d3d8 and winmm with
// the mode "=n", and dxgi with an empty mode. Entries without a name, as in ";;" or "=n", are
// dropped.
std::vector<Entry> entriesOf(std::string_view value) {
    std::vector<Entry> entries;
    while (!value.empty()) {
        const std::size_t end = value.find(';');
        std::string_view text = value.substr(0, end);
        const std::size_t equals = text.find('=');
        Entry entry;
        entry.mode =
            equals == std::string_view::npos ? std::string() : std::string(text.substr(equals));
        text = text.substr(0, equals);
        while (!text.empty()) {
            const std::size_t comma = text.find(',');
            if (const std::string_view name = text.substr(0, comma); !name.empty()) {
                entry.names.emplace_back(name);
            }
            text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        }
        if (!entry.names.empty()) {
            entries.push_back(std::move(entry));
        }
        value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
    }
    return entries;
}

// The entries of `value` without the DLLs `named` holds, which are added to
// it; empty entries go.
std::string without(std::string_view value, std::set<std::string>& named) {
    std::string out;
    // Kept apart from `named` until the end, so that a DLL that `value` itself names twice keeps
    // both mentions; only names from earlier values are filtered out.
    std::set<std::string> added;
    for (Entry& entry : entriesOf(value)) {
        std::string names;
        for (const std::string& name : entry.names) {
            if (!named.contains(baseName(name))) {
                names += (names.empty() ? "" : ",") + name;
                added.insert(baseName(name));
            }
        }
        if (!names.empty()) {
            out += (out.empty() ? "" : ";") + names + entry.mode;
        }
    }
    named.insert(added.begin(), added.end());
    return out;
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
        // Cutting four characters relies on the pattern above, which asks for names ending in
        // ".dll".
        const std::string base = lowerAscii(name.substr(0, name.size() - 4));
        // Where the file system tells letter case apart, D3D8.dll and d3d8.dll can both be listed;
        // they give one name.
        if (std::find(WrappedByGames.begin(), WrappedByGames.end(), base) != WrappedByGames.end() &&
            std::find(dlls.begin(), dlls.end(), base) == dlls.end()) {
            dlls.push_back(base);
        }
    }
    return dlls;
}

std::string gameDllOverrides(const std::vector<std::string>& dlls, std::string_view playersOwn,
                             std::string_view launchers) {
    std::set<std::string> named;
    for (const Entry& entry : entriesOf(playersOwn)) {
        for (const std::string& name : entry.names) {
            named.insert(baseName(name));
        }
    }
    // The player's text is taken over unparsed; the parsed entries serve only to fill `named`.
    std::string value(playersOwn);
    const auto append = [&value](const std::string& part) {
        if (!part.empty()) {
            value += (value.empty() ? "" : ";") + part;
        }
    };
    // Must come before the loop below: it also adds the launcher's DLLs to `named`, which keeps
    // them out of `ours`.
    append(without(launchers, named));
    std::string ours;
    for (const std::string& dll : dlls) {
        // Looked up without baseName, so `dlls` must hold lower-case names without ".dll", as
        // nativeGameDlls returns them.
        if (!named.contains(dll)) {
            ours += (ours.empty() ? "" : ",") + dll;
        }
    }
    // With the player's "d3d8=b", the launcher's "D3D8.dll,dxgi=n" and the DLLs d3d8 and winmm,
    // the result is "d3d8=b;dxgi=n;winmm=n,b".
    append(ours.empty() ? ours : ours + "=n,b");
    return value;
}

} // namespace pellor
