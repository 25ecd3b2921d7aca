// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HostFiles.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellor {

// Turns the game's Windows path texts ("C:\Program Files\...") into host paths
// inside a Wine prefix, and host paths back into texts. This is the only place
// that knows how drive letters and letter case map onto the host.
class PathMapper {
public:
    // The prefix is used as given; drives come from <prefix>/dosdevices, or
    // C: is <prefix>/drive_c when that folder has no drive links.
    explicit PathMapper(std::filesystem::path prefix);

    // $WINEPREFIX when it is set and absolute, else ~/.wine.
    static std::filesystem::path defaultPrefix();

    const std::filesystem::path& prefix() const { return m_prefix; }

    // Host path for a Windows text. A text starting with "/" is a host path
    // already. Each component is matched exactly first, then without regard
    // to letter case (first match in directory order), a host name by its
    // Windows text (see windowsName); a component that matches nothing keeps
    // its spelling as a Windows text (bytes that are no UTF-8 read as
    // cp1252). A name shaped as a hashed 8.3 name that matches no name is
    // the first entry whose short name it is. Components lose a trailing
    // dot, the text's end its dots and blanks, as Win32 reads a path (a
    // host name written so that is there is still taken as written);
    // "\\?\C:\..." is read literally, "\\.\C:\..." as "C:\...". Empty when the
    // drive is unknown, the text holds a NUL, which no host name can, or a
    // "\\?\" text a component no file can have ("\\?\C:\a\..").
    std::optional<std::filesystem::path> toHost(std::string_view text) const;
    // The same, and what the last component is (lstat, not following a
    // link), or empty when it is not there: saves a second look.
    std::optional<std::filesystem::path> toHost(std::string_view text,
                                                std::optional<host::FileInfo>& last) const;

    // The same as toHost of the text of `folder` (a host path toHost gave)
    // followed by "\\" and `relative`, without reading the folder's own
    // components again: a walk over many folders below one base maps each
    // from its parent. Empty for a relative text holding "..".
    std::optional<std::filesystem::path> toHostBelow(const std::filesystem::path& folder,
                                                     std::string_view relative) const;

    // Windows text for a host path: the drive whose target is the deepest
    // ancestor of the path wins, the lowest letter among equals. Each name
    // below the drive is given as its Windows text.
    std::optional<std::string> toWindows(const std::filesystem::path& host) const;

    // Whether a listing of a name without wildcards, shaped as a hashed 8.3
    // name ("STAR~42I"), gives the entry of this Windows text by its short
    // name, as FindFirstFileW under Wine does: the name is the entry's
    // hashed short name, in any letter case. On Windows, never: the file
    // system keeps short names of its own.
    static bool isShortNameOf(std::string_view name, std::string_view entry);

    // The drive letter (upper case) of a text starting with "X:", else 0.
    static constexpr char driveLetter(std::string_view text) {
        if (text.size() < 2 || text[1] != ':') {
            return 0;
        }
        const char c = text[0];
        if (c >= 'a' && c <= 'z') {
            return static_cast<char>(c - 'a' + 'A');
        }
        return (c >= 'A' && c <= 'Z') ? c : 0;
    }

    // Drive letters (upper case) and their resolved host targets.
    const std::map<char, std::filesystem::path>& drives() const { return m_drives; }

    // A lookup that misses exactly reads the folder once and keeps its names
    // by letter case, trusted again while the folder's modification time
    // stays the same and lies well in the past (a change in the same clock
    // tick would not show). The service that changes a folder tells its
    // index what it added or removed.
    void noteAdded(const std::filesystem::path& folder, std::string_view name) const;
    void noteRemoved(const std::filesystem::path& folder, std::string_view name) const;
    // Forgets what is known of a folder and everything below it.
    void forgetTree(const std::filesystem::path& folder) const;

private:
    struct FolderIndex {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t mtime = 0; // nanoseconds
        bool settled = false;   // the time lay well before it was read
        bool twins = false;     // two names that differ in letter case alone
        std::unordered_map<std::u32string, std::string> names; // folded -> first stored
        // Names that are no UTF-8, by their Windows text: an exact match of
        // that text comes before a match in other letter case.
        std::unordered_map<std::string, std::string> texts;
        // By short name, also a name that is its own (folded -> first stored
        // in directory order); read when a lookup first needs it.
        std::optional<std::unordered_map<std::u32string, std::string>> shortNames;
    };

    // Whether a relative text has a ".." component, which would leave the
    // folder it starts from.
    static bool climbsOut(std::string_view relative) {
        for (std::size_t start = 0; start <= relative.size();) {
            const std::size_t end = std::min(relative.find_first_of("\\/", start), relative.size());
            if (relative.substr(start, end - start) == "..") {
                return true;
            }
            start = end + 1;
        }
        return false;
    }
    // The components of `path` (a text after its drive), each looked up
    // from `current` on.
    std::optional<std::filesystem::path> resolve(std::string current, std::string_view path,
                                                 bool verbatim,
                                                 std::optional<host::FileInfo>& last) const;
    std::optional<std::string> findIgnoringCase(const std::string& folder,
                                                std::string_view name) const;
    FolderIndex* validIndex(const std::string& folder, bool refreshTime) const;

    std::filesystem::path m_prefix;
    std::map<char, std::filesystem::path> m_drives;
    // Every drive target both as written and with links resolved, so that
    // the way back works for either spelling of a host path.
    std::vector<std::pair<std::filesystem::path, char>> m_roots;
    mutable std::unordered_map<std::string, FolderIndex> m_indexes;
};

} // namespace pellor
