// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PathMapper.h"

#include "platform/CaseFold.h"
#include "platform/HostNames.h"
#include "platform/ShortName.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pellor {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

void appendComponent(std::string& path, std::string_view name) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
}

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t wallClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// Kept indexes; beyond this they are dropped and read anew.
constexpr std::size_t MaxIndexes = 512;
// A folder time this far before the read cannot hide a later change.
constexpr std::int64_t SettleTime = 1'000'000'000;

fs::path withoutTrailingSeparator(fs::path p) {
    if (!p.has_filename() && p.has_relative_path()) {
        p = p.parent_path();
    }
    return p;
}

// A name that can be a hashed short name: a legal 8.3 name with "~" after
// at most four characters, as every hashed name has it. Only such a name is
// compared with the short names of a folder's entries.
bool isShortShaped(std::string_view name) {
    return name.size() >= 8 && name[4] == '~' && isLegalShortName(name);
}

bool isAncestorOrSelf(const fs::path& root, const fs::path& p, std::size_t& depth) {
    auto r = root.begin();
    auto q = p.begin();
    depth = 0;
    for (; r != root.end(); ++r, ++q, ++depth) {
        if (r->empty()) { // trailing separator of the root
            continue;
        }
        if (q == p.end() || *r != *q) {
            return false;
        }
    }
    return true;
}

} // namespace

bool PathMapper::isShortNameOf(std::string_view name, std::string_view entry) {
    // Wine hashes only a name that is not its own short name.
    return isShortShaped(name) && !isLegalShortName(entry) &&
           foldCase(wineShortName(entry)) == foldCase(name);
}

PathMapper::FolderIndex* PathMapper::validIndex(const std::string& folder, bool refreshTime) const {
    const auto it = m_indexes.find(folder);
    if (it == m_indexes.end()) {
        return nullptr;
    }
    struct stat st {};
    FolderIndex& index = it->second;
    if (::stat(folder.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != index.device ||
        static_cast<std::uint64_t>(st.st_ino) != index.inode) {
        m_indexes.erase(it);
        return nullptr;
    }
    const std::int64_t mtime = nanoseconds(st.st_mtim);
    if (refreshTime) {
        index.mtime = mtime;
        index.settled = mtime < wallClock() - SettleTime;
        return &index;
    }
    if (mtime != index.mtime || !index.settled) {
        m_indexes.erase(it);
        return nullptr;
    }
    return &index;
}

// The first entry of a folder, in directory order, whose Windows text equals
// the given one without regard to letter case: so a name that is no UTF-8 is
// found by the text Pellor shows for it. A name shaped as a hashed short name
// is the first entry whose name or short name it is, as Wine finds it.
std::optional<std::string> PathMapper::findIgnoringCase(const std::string& folder,
                                                        std::string_view name) const {
    const bool byShortName = isShortShaped(name);
    const std::u32string wanted = foldCase(windowsName(name));
    auto answer = [&](const FolderIndex& index) -> std::optional<std::string> {
        if (byShortName) {
            const auto hit = index.shortNames->find(wanted);
            return hit == index.shortNames->end() ? std::nullopt
                                                  : std::optional<std::string>(hit->second);
        }
        if (const auto text = index.texts.find(std::string(name)); text != index.texts.end()) {
            return text->second;
        }
        const auto hit = index.names.find(wanted);
        return hit == index.names.end() ? std::nullopt : std::optional<std::string>(hit->second);
    };
    if (const FolderIndex* index = validIndex(folder, false);
        index && (!byShortName || index->shortNames)) {
        return answer(*index);
    }

    struct stat before {};
    const std::int64_t readAt = wallClock();
    if (::stat(folder.c_str(), &before) != 0 || !S_ISDIR(before.st_mode)) {
        return std::nullopt;
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return std::nullopt;
    }
    FolderIndex index;
    index.device = static_cast<std::uint64_t>(before.st_dev);
    index.inode = static_cast<std::uint64_t>(before.st_ino);
    index.mtime = nanoseconds(before.st_mtim);
    index.settled = index.mtime < readAt - SettleTime;
    if (byShortName) {
        index.shortNames.emplace();
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        if (candidate == "." || candidate == "..") {
            continue;
        }
        std::string text = windowsName(candidate);
        if (byShortName) {
            // Wine hashes only a name that is not its own short name.
            if (isShortShaped(text)) {
                index.shortNames->emplace(foldCase(text), std::string(candidate));
            } else if (!isLegalShortName(text)) {
                index.shortNames->emplace(foldCase(wineShortName(text)), std::string(candidate));
            }
        }
        if (!index.names.emplace(foldCase(text), std::string(candidate)).second) {
            index.twins = true;
        }
        if (text != candidate) {
            index.texts.emplace(std::move(text), std::string(candidate));
        }
    }
    closedir(dir);
    std::optional<std::string> found = answer(index);

    // Keep it only when the folder did not change while it was read.
    struct stat after {};
    if (::stat(folder.c_str(), &after) == 0 && nanoseconds(after.st_mtim) == index.mtime &&
        after.st_ino == before.st_ino) {
        if (m_indexes.size() >= MaxIndexes) {
            m_indexes.clear();
        }
        m_indexes.insert_or_assign(folder, std::move(index));
    }
    return found;
}

void PathMapper::noteAdded(const fs::path& folder, std::string_view name) const {
    if (FolderIndex* index = validIndex(folder.string(), true)) {
        index->shortNames.reset(); // made again when next asked
        std::string text = windowsName(name);
        const auto [it, inserted] = index->names.emplace(foldCase(text), std::string(name));
        if (!inserted && it->second != name) {
            index->twins = true;
        }
        if (text != name) {
            index->texts.emplace(std::move(text), std::string(name));
        }
    }
}

void PathMapper::noteRemoved(const fs::path& folder, std::string_view name) const {
    const std::string key = folder.string();
    FolderIndex* index = validIndex(key, true);
    if (!index) {
        return;
    }
    index->shortNames.reset();
    const std::string text = windowsName(name);
    if (text != name) {
        index->texts.erase(text);
    }
    const auto hit = index->names.find(foldCase(text));
    if (hit == index->names.end() || hit->second != name) {
        return;
    }
    if (index->twins) {
        m_indexes.erase(key); // another spelling may now come first
    } else {
        index->names.erase(hit);
    }
}

void PathMapper::forgetTree(const fs::path& folder) const {
    const std::string root = folder.string();
    std::erase_if(m_indexes, [&](const auto& item) {
        const std::string& key = item.first;
        return key == root || (key.size() > root.size() && key.starts_with(root) &&
                               (key[root.size()] == '/' || root.ends_with('/')));
    });
}

PathMapper::PathMapper(fs::path prefix) : m_prefix(std::move(prefix)) {
    std::error_code ec;
    const fs::path devices = fs::absolute(m_prefix, ec) / "dosdevices";
    for (fs::directory_iterator it(devices, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const char letter = driveLetter(name);
        if (name.size() != 2 || letter == 0) {
            continue;
        }
        std::error_code linkError;
        fs::path target = it->path();
        if (it->is_symlink(linkError)) {
            target = fs::read_symlink(it->path(), linkError);
            if (linkError) {
                continue;
            }
            if (target.is_relative()) {
                target = devices / target;
            }
        }
        m_drives[letter] = withoutTrailingSeparator(target.lexically_normal());
    }
    if (m_drives.empty()) {
        m_drives['C'] =
            withoutTrailingSeparator((fs::absolute(m_prefix, ec) / "drive_c").lexically_normal());
    }
    for (const auto& [letter, target] : m_drives) {
        m_roots.emplace_back(target, letter);
        std::error_code canonicalError;
        fs::path resolved = fs::weakly_canonical(target, canonicalError);
        if (!canonicalError && resolved != target) {
            m_roots.emplace_back(withoutTrailingSeparator(resolved), letter);
        }
    }
}

fs::path PathMapper::defaultPrefix() {
    const char* wine = std::getenv("WINEPREFIX");
    if (wine && wine[0] == '/') {
        return fs::path(wine);
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return fs::path(home) / ".wine";
    }
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        return fs::path(pw->pw_dir) / ".wine";
    }
    return fs::path("/") / ".wine";
}

std::optional<fs::path> PathMapper::toHost(std::string_view text) const {
    std::optional<host::FileInfo> last;
    return toHost(text, last);
}

std::optional<fs::path> PathMapper::toHost(std::string_view text,
                                           std::optional<host::FileInfo>& last) const {
    last.reset();
    // The system calls would stop at a NUL and act on a shorter path.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // "\\?\C:\..." is taken literally, as Win32 hands it on; "\\.\C:\..." is
    // a path text like "C:\...".
    const bool verbatim = text.starts_with("\\\\?\\");
    const bool device = verbatim || text.starts_with("\\\\.\\");
    const std::string_view path = device ? text.substr(4) : text;
    std::string current;
    std::size_t pos = 0;
    if (!device && !path.empty() && path[0] == '/') {
        current.push_back('/');
    } else if (const char letter = driveLetter(path); letter != 0) {
        const auto drive = m_drives.find(letter);
        // A device text names the drive itself without a separator after it.
        if (drive == m_drives.end() ||
            (device &&
             (path.size() == 2 || (verbatim ? path[2] != '\\' : !isSeparator(path[2]))))) {
            return std::nullopt;
        }
        current = drive->second.string();
        pos = 2;
    } else {
        return std::nullopt;
    }
    return resolve(std::move(current), path.substr(pos), verbatim, last);
}

std::optional<fs::path> PathMapper::toHostBelow(const fs::path& folder,
                                                std::string_view relative) const {
    std::optional<host::FileInfo> last;
    if (relative.find('\0') != std::string_view::npos || folder.empty()) {
        return std::nullopt;
    }
    if (climbsOut(relative)) {
        return std::nullopt;
    }
    std::string current = folder.string();
    while (current.size() > 1 && current.back() == '/') {
        current.pop_back();
    }
    return resolve(std::move(current), relative, false, last);
}

std::optional<fs::path> PathMapper::resolve(std::string current, std::string_view path,
                                            bool verbatim,
                                            std::optional<host::FileInfo>& last) const {
    std::size_t pos = 0;
    // Each component as written and as Win32 reads it; they differ only
    // where a trailing dot or blank goes.
    struct Component {
        std::string_view written;
        std::string_view name;
    };
    std::vector<Component> components;
    if (verbatim) {
        // Every component as it stands: no "." or "..", no empty one (but
        // the last), and "/" is no separator but a character no host name
        // holds.
        for (std::size_t start = pos + 1; start < path.size();) {
            const std::size_t end = std::min(path.find('\\', start), path.size());
            const std::string_view component = path.substr(start, end - start);
            if ((component.empty() && end < path.size()) || component == "." || component == ".." ||
                component.find('/') != std::string_view::npos) {
                return std::nullopt;
            }
            if (!component.empty()) {
                components.push_back({component, component});
            }
            start = end + 1;
        }
    } else {
        // "." and ".." are resolved on the text, as Windows does, before any
        // lookup. A component followed by a separator loses one trailing
        // dot, and the text's end its trailing dots and blanks, as Win32
        // makes the full path: "C:\Program Files.\Activision " is
        // "C:\Program Files\Activision".
        while (pos < path.size()) {
            while (pos < path.size() && isSeparator(path[pos])) {
                ++pos;
            }
            const std::size_t start = pos;
            while (pos < path.size() && !isSeparator(path[pos])) {
                ++pos;
            }
            const std::string_view component = path.substr(start, pos - start);
            if (component.empty() || component == ".") {
                continue;
            }
            if (component == "..") {
                if (!components.empty()) {
                    components.pop_back();
                }
                continue;
            }
            Component c{component, component};
            if (pos < path.size() && c.name.back() == '.') {
                c.name.remove_suffix(1);
            }
            components.push_back(c);
        }
        if (!path.empty() && !isSeparator(path.back()) && !components.empty()) {
            std::string_view& end = components.back().name;
            while (!end.empty() && (end.back() == '.' || end.back() == ' ')) {
                end.remove_suffix(1);
            }
        }
    }

    // Exact first (one lstat), then a scan of the folder; once a component
    // is missing, nothing below it can exist. A host name that Win32 would
    // read without its trailing dot or blank is still taken as written when
    // it is there: Pellor lists such names, and acting on one must never
    // reach its sibling instead.
    bool missing = false;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const bool isLast = i + 1 == components.size();
        const auto [written, component] = components[i];
        if (!missing && written != component) {
            const std::size_t base = current.size();
            appendComponent(current, written);
            if (struct stat st{}; lstat(current.c_str(), &st) == 0) {
                if (isLast) {
                    last = host::fileInfo(current, false);
                }
                continue;
            }
            current.resize(base);
        }
        if (component.empty()) { // a last component of dots and blanks
            if (!missing) {
                last = host::fileInfo(current, false);
            }
            continue;
        }
        if (component == "..") {
            // What Win32 leaves of "..." before a separator: no entry has
            // that name, so the path is missing from here on.
            missing = true;
            appendComponent(current, windowsName(written));
            continue;
        }
        if (missing) {
            appendComponent(current, windowsName(component));
            continue;
        }
        const std::size_t base = current.size();
        appendComponent(current, component);
        if (isLast) {
            last = host::fileInfo(current, false);
            if (last) {
                break;
            }
        } else if (struct stat st{}; lstat(current.c_str(), &st) == 0) {
            continue;
        }
        current.resize(base);
        if (auto stored = findIgnoringCase(current, component)) {
            appendComponent(current, *stored);
            if (isLast) {
                last = host::fileInfo(current, false);
            }
            continue;
        }
        // A new name is made as its Windows text, so that the way back
        // and forth again reaches the same path.
        missing = true;
        appendComponent(current, windowsName(component));
    }
    if (components.empty()) {
        last = host::fileInfo(current, false);
    }
    return fs::path(current);
}

std::optional<std::string> PathMapper::toWindows(const fs::path& host) const {
    std::error_code ec;
    const fs::path p = withoutTrailingSeparator(fs::absolute(host, ec).lexically_normal());
    const fs::path* bestRoot = nullptr;
    char bestLetter = 0;
    std::size_t bestDepth = 0;
    for (const auto& [root, letter] : m_roots) {
        std::size_t depth = 0;
        if (!isAncestorOrSelf(root, p, depth)) {
            continue;
        }
        if (!bestRoot || depth > bestDepth || (depth == bestDepth && letter < bestLetter)) {
            bestRoot = &root;
            bestLetter = letter;
            bestDepth = depth;
        }
    }
    if (!bestRoot) {
        return std::nullopt;
    }
    std::string text{bestLetter, ':'};
    const fs::path relative = p.lexically_relative(*bestRoot);
    for (const auto& component : relative) {
        if (component.empty() || component == ".") {
            continue;
        }
        text += '\\';
        text += windowsName(component.string());
    }
    if (text.size() == 2) {
        text += '\\';
    }
    return text;
}

} // namespace pellor
