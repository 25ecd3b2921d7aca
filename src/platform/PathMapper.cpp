#include "platform/PathMapper.h"

#include "platform/CaseFold.h"

#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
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

// The first entry of a folder, in directory order, whose name equals the
// given one without regard to letter case.
std::optional<std::string> findIgnoringCase(const std::string& folder, std::string_view name) {
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir) {
        return std::nullopt;
    }
    const std::u32string wanted = foldCase(name);
    std::optional<std::string> found;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        if (candidate == "." || candidate == "..") {
            continue;
        }
        if (foldCase(candidate) == wanted) {
            found = std::string(candidate);
            break;
        }
    }
    closedir(dir);
    return found;
}

fs::path withoutTrailingSeparator(fs::path p) {
    if (!p.has_filename() && p.has_relative_path()) {
        p = p.parent_path();
    }
    return p;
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

char PathMapper::driveLetter(std::string_view text) {
    if (text.size() < 2 || text[1] != ':') {
        return 0;
    }
    const char c = text[0];
    if (c >= 'a' && c <= 'z') {
        return static_cast<char>(c - 'a' + 'A');
    }
    return (c >= 'A' && c <= 'Z') ? c : 0;
}

std::optional<fs::path> PathMapper::toHost(std::string_view text) const {
    std::string current;
    std::size_t pos = 0;
    if (!text.empty() && text[0] == '/') {
        current = "/";
    } else if (const char letter = driveLetter(text); letter != 0) {
        const auto drive = m_drives.find(letter);
        if (drive == m_drives.end()) {
            return std::nullopt;
        }
        current = drive->second.string();
        pos = 2;
    } else {
        return std::nullopt;
    }

    // "." and ".." are resolved on the text, as Windows does, before any lookup.
    std::vector<std::string_view> components;
    while (pos < text.size()) {
        while (pos < text.size() && isSeparator(text[pos])) {
            ++pos;
        }
        const std::size_t start = pos;
        while (pos < text.size() && !isSeparator(text[pos])) {
            ++pos;
        }
        const std::string_view component = text.substr(start, pos - start);
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            if (!components.empty()) {
                components.pop_back();
            }
            continue;
        }
        components.push_back(component);
    }

    // Exact first (one lstat), then a scan of the folder; once a component
    // is missing, nothing below it can exist.
    bool missing = false;
    for (const std::string_view component : components) {
        if (!missing) {
            const std::size_t base = current.size();
            appendComponent(current, component);
            struct stat st {};
            if (lstat(current.c_str(), &st) == 0) {
                continue;
            }
            current.resize(base);
            if (auto stored = findIgnoringCase(current, component)) {
                appendComponent(current, *stored);
                continue;
            }
            missing = true;
            appendComponent(current, component);
            continue;
        }
        appendComponent(current, component);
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
        text += component.string();
    }
    if (text.size() == 2) {
        text += '\\';
    }
    return text;
}

} // namespace pellor
