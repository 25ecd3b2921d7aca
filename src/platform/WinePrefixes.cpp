// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WinePrefixes.h"

#include "platform/HostFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <set>
#include <sstream>
#include <string_view>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

namespace pellor {
namespace fs = std::filesystem;

namespace {

// A launcher's own file is a few kilobytes; anything larger is not one.
constexpr std::uint64_t MaxLauncherFile = 1024 * 1024;
// More entries than this in one launcher folder are not looked at.
constexpr std::size_t MaxFolderEntries = 4096;
// A launcher nests its settings a few levels deep; a file nested deeper than
// this is malformed. The bound keeps the recursion of yaml-cpp's parser and
// of a JSON value's copy well within the stack, also under the sanitizers.
constexpr int MaxNesting = 64;

// What one launcher's files may hold together: far more than any launcher
// writes (a game's file is a kilobyte or two), and little enough that
// discovery stays quick whatever the files hold. A file past it is skipped.
constexpr std::uint64_t MaxLauncherBytes = 1024 * 1024;

// The files of one launcher, read within both bounds.
class LauncherFiles {
public:
    // The whole of a launcher file: a regular file within the bounds, opened
    // without following a final link and without waiting; empty otherwise.
    std::optional<std::string> read(const fs::path& file) {
        auto text = host::readFile(file, std::min(MaxLauncherFile, m_left));
        if (text) {
            m_left -= text->size();
        }
        return text;
    }

private:
    std::uint64_t m_left = MaxLauncherBytes;
};

// "/a/b/" and "/a/./b" are "/a/b".
fs::path normalFolder(const fs::path& p) {
    fs::path normal = p.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

bool isFolder(const fs::path& p) {
    const auto info = host::fileInfo(p);
    return info && info->isFolder;
}

// Following links: a launcher's Wine is often a link to the real binary.
bool isFile(const fs::path& p) {
    const auto info = host::fileInfo(p);
    return info && info->isFile;
}

// A prefix is a folder that holds drive_c or Wine's registry.
bool looksLikePrefix(const fs::path& p) {
    return isFolder(p) && (isFolder(p / "drive_c") || isFile(p / "system.reg"));
}

fs::path existingFile(const fs::path& p) {
    return !p.empty() && p.is_absolute() && isFile(p) ? p : fs::path();
}

// The names in a folder, sorted, so that discovery gives the same order on
// every run. A link whose target leaves the folder is left out: what the
// launcher keeps there is the launcher's, the rest of the disk is not.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return names;
    }
    const fs::path root = fs::canonical(folder, ec);
    if (ec) {
        return names;
    }
    for (const fs::directory_iterator end; it != end && names.size() < MaxFolderEntries;
         it.increment(ec)) {
        if (ec) {
            break;
        }
        const fs::path entry = it->path();
        const auto info = host::fileInfo(entry, false);
        if (!info) {
            continue;
        }
        if (info->isLink) {
            std::error_code linkError;
            const fs::path target = fs::canonical(entry, linkError);
            if (linkError || target.parent_path() != root) {
                continue;
            }
        }
        names.push_back(entry.filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Launcher files name paths as the launcher's user typed them now and then.
fs::path expandHome(const std::string& text, const fs::path& home) {
    if (text == "~") {
        return home;
    }
    if (text.rfind("~/", 0) == 0) {
        return home / text.substr(2);
    }
    return fs::path(text);
}

// A missing key gives a node that throws when asked anything but whether it
// is defined.
std::string yamlText(const YAML::Node& node, const char* key) {
    if (!node.IsDefined() || !node.IsMap()) {
        return {};
    }
    const YAML::Node value = node[key];
    return value && value.IsScalar() ? value.Scalar() : std::string();
}

// Whether the brackets of a JSON or VDF text, outside its quoted texts
// (where a backslash escapes the next character), nest within the bound.
// Up to a text's first fault, its parser reads the quotes as this does.
bool nestsWithinBound(std::string_view text, std::string_view opening, std::string_view closing,
                      bool lineEndsQuote) {
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\') {
                ++i;
            } else if (c == '"' || (lineEndsQuote && c == '\n')) {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (opening.find(c) != std::string_view::npos && ++depth > MaxNesting) {
            return false;
        } else if (closing.find(c) != std::string_view::npos && depth > 0) {
            --depth;
        }
    }
    return true;
}

// Counts the collections open around each event of a parse and stops the
// parse, by an exception as yaml-cpp stops on a fault, one level past the
// bound: yaml-cpp recurses once for each level.
class NestingBound : public YAML::EventHandler {
public:
    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t,
                  const std::string&) override {}
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        enter(mark);
    }
    void OnSequenceEnd() override { --m_depth; }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        enter(mark);
    }
    void OnMapEnd() override { --m_depth; }

private:
    void enter(const YAML::Mark& mark) {
        if (++m_depth > MaxNesting) {
            throw YAML::ParserException(mark, "nested too deep");
        }
    }
    int m_depth = 0;
};

std::optional<YAML::Node> readYaml(LauncherFiles& files, const fs::path& file) {
    const auto text = files.read(file);
    if (!text) {
        return std::nullopt;
    }
    try {
        // The first document, as Load reads it, is parsed once for its
        // depth alone: Load itself has no bound.
        std::istringstream in(*text);
        YAML::Parser parser(in);
        NestingBound bound;
        (void)parser.HandleNextDocument(bound);
        YAML::Node node = YAML::Load(*text);
        if (!node.IsMap()) {
            return std::nullopt;
        }
        return node;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<nlohmann::json> readJson(LauncherFiles& files, const fs::path& file) {
    const auto text = files.read(file);
    if (!text) {
        return std::nullopt;
    }
    // The parse keeps its levels on the heap, but a copy of the value
    // recurses. (The parser's depth callback would cost time growing with
    // the square of an object's members.)
    if (!nestsWithinBound(*text, "[{", "]}", false)) {
        return std::nullopt;
    }
    nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    return json;
}

// A map's scalar entries as "key<between>value", in the file's order; none
// for anything else.
std::vector<std::string> yamlPairs(const YAML::Node& node, const char* key,
                                   std::string_view between) {
    std::vector<std::string> pairs;
    if (!node.IsDefined() || !node.IsMap()) {
        return pairs;
    }
    const YAML::Node map = node[key];
    if (!map || !map.IsMap()) {
        return pairs;
    }
    for (const auto& entry : map) {
        if (entry.first.IsScalar() && entry.second.IsScalar() &&
            entry.first.Scalar().find('=') == std::string::npos) {
            pairs.push_back(entry.first.Scalar() + std::string(between) + entry.second.Scalar());
        }
    }
    return pairs;
}

std::string joined(const std::vector<std::string>& parts, char separator) {
    std::string out;
    for (const std::string& part : parts) {
        out += (out.empty() ? "" : std::string(1, separator)) + part;
    }
    return out;
}

std::string jsonText(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A folder is looked at once, however many launcher files name it, and
// however often: first by its path as written, then by where it leads.
struct Collector {
    const fs::path& home;
    const GameFolderOf& gameFolderOf;
    std::vector<FoundPrefix> found;
    std::set<fs::path> named; // every folder named so far
    std::set<fs::path> seen;  // the canonical folders found so far
    LauncherFiles files;      // of the launcher looked at

    void add(std::string launcher, const fs::path& prefix, const fs::path& wineBinary,
             const fs::path& recordedGame = {}, std::vector<std::string> gameEnvironment = {},
             std::string dllOverrides = {}) {
        if (!prefix.is_absolute() || !named.insert(normalFolder(prefix)).second ||
            !looksLikePrefix(prefix)) {
            return;
        }
        std::error_code ec;
        const fs::path canonical = fs::canonical(prefix, ec);
        if (ec || !seen.insert(canonical).second) {
            return;
        }
        FoundPrefix p;
        p.launcher = std::move(launcher);
        p.prefix = normalFolder(prefix);
        if (recordedGame.is_absolute()) {
            p.recordedGame = normalFolder(recordedGame);
        }
        p.gameEnvironment = std::move(gameEnvironment);
        p.dllOverrides = std::move(dllOverrides);
        try {
            if (gameFolderOf) {
                FoundGame game = gameFolderOf(p.prefix, p.recordedGame);
                p.gameFolder = std::move(game.folder);
                p.gameSource = game.source;
            }
        } catch (const std::exception&) {
            p.gameFolder.clear();
            p.gameSource = 0;
        }
        p.wineBinary = existingFile(wineBinary);
        found.push_back(std::move(p));
    }
};

// Lutris: one YAML file a game, "game: prefix:" naming the prefix and
// "wine: version:" the runner's Wine under runners/wine/<version>; a game
// without its own version takes the runner's (runners/wine.yml).
void findLutris(Collector& c) {
    struct Install {
        fs::path config; // games/ and runners/wine.yml, older releases
        fs::path data;   // games/ in newer releases, runners/wine/<version>
    };
    const fs::path flatpak = c.home / ".var/app/net.lutris.Lutris";
    const Install installs[] = {
        {c.home / ".config/lutris", c.home / ".local/share/lutris"},
        {flatpak / "config/lutris", flatpak / "data/lutris"},
    };
    for (const Install& lutris : installs) {
        std::string defaultVersion;
        for (const fs::path& runner :
             {lutris.config / "runners/wine.yml", lutris.data / "runners/wine.yml"}) {
            if (const auto yaml = readYaml(c.files, runner); yaml && defaultVersion.empty()) {
                defaultVersion = yamlText((*yaml)["wine"], "version");
            }
        }
        for (const fs::path& games : {lutris.config / "games", lutris.data / "games"}) {
            for (const std::string& name : entriesOf(games)) {
                if (!hasSuffix(name, ".yml") && !hasSuffix(name, ".yaml")) {
                    continue;
                }
                const auto yaml = readYaml(c.files, games / name);
                if (!yaml) {
                    continue;
                }
                const std::string prefix = yamlText((*yaml)["game"], "prefix");
                if (prefix.empty()) {
                    continue; // not a Wine game
                }
                const YAML::Node wine = (*yaml)["wine"];
                std::string version = yamlText(wine, "version");
                if (version.empty()) {
                    version = defaultVersion;
                }
                fs::path binary;
                if (version == "custom") {
                    binary = expandHome(yamlText(wine, "custom_wine_path"), c.home);
                } else if (!version.empty() && version.front() == '/') {
                    binary = version;
                } else if (!version.empty() && version != "system" &&
                           version.find('/') == std::string::npos) {
                    binary = lutris.data / "runners/wine" / version / "bin/wine";
                }
                // The game's own program names its folder; what Lutris sets
                // when it starts the game, its environment and overrides.
                const fs::path exe = expandHome(yamlText((*yaml)["game"], "exe"), c.home);
                c.add("Lutris", expandHome(prefix, c.home), binary,
                      exe.has_parent_path() ? exe.parent_path() : fs::path(),
                      yamlPairs((*yaml)["system"], "env", "="),
                      joined(yamlPairs(wine, "overrides", "="), ';'));
            }
        }
    }
}

// Heroic: GamesConfig/<app>.json, an object keyed by the app's name with
// winePrefix and wineVersion {bin, type}. A Proton prefix keeps Wine's own
// folder in pfx, and Proton's Wine beside its script in files/bin.
// A GOG game Heroic installed (gog_store/installed.json, beside GamesConfig:
// {"installed": [{"appName", "install_path", ...}]}) lies where install_path
// says, often outside its prefix.
std::map<std::string, fs::path> heroicInstalls(Collector& c, const fs::path& heroic) {
    std::map<std::string, fs::path> installs;
    const auto json = readJson(c.files, heroic / "gog_store/installed.json");
    if (!json || !json->is_object()) {
        return installs;
    }
    const nlohmann::json installed = json->value("installed", nlohmann::json());
    if (!installed.is_array()) {
        return installs;
    }
    for (const nlohmann::json& game : installed) {
        const std::string app = jsonText(game, "appName");
        const std::string path = jsonText(game, "install_path");
        if (!app.empty() && !path.empty()) {
            installs.emplace(app, expandHome(path, c.home));
        }
    }
    return installs;
}

void findHeroic(Collector& c) {
    for (const fs::path& heroic : {c.home / ".config/heroic",
                                   c.home / ".var/app/com.heroicgameslauncher.hgl/config/heroic"}) {
        const fs::path folder = heroic / "GamesConfig";
        const std::map<std::string, fs::path> installs = heroicInstalls(c, heroic);
        for (const std::string& name : entriesOf(folder)) {
            if (!hasSuffix(name, ".json")) {
                continue;
            }
            const auto json = readJson(c.files, folder / name);
            if (!json) {
                continue;
            }
            const std::string app = name.substr(0, name.size() - 5);
            nlohmann::json game = json->value(app, nlohmann::json());
            if (!game.is_object()) {
                continue;
            }
            const std::string prefixText = jsonText(game, "winePrefix");
            if (prefixText.empty()) {
                continue;
            }
            fs::path prefix = expandHome(prefixText, c.home);
            const nlohmann::json wine = game.value("wineVersion", nlohmann::json());
            const std::string type = jsonText(wine, "type");
            fs::path binary = expandHome(jsonText(wine, "bin"), c.home);
            if (type == "proton") {
                prefix /= "pfx";
                binary = binary.empty() ? fs::path() : binary.parent_path() / "files/bin/wine";
            } else if (type != "wine") {
                binary.clear(); // not a Wine binary one can start a program with
            }
            const auto install = installs.find(app);
            // The game's environment options, WINEDLLOVERRIDES among them.
            std::vector<std::string> environment;
            std::string overrides;
            const nlohmann::json options = game.value("enviromentOptions", nlohmann::json());
            for (const nlohmann::json& option : options.is_array() ? options : nlohmann::json()) {
                const std::string key = jsonText(option, "key");
                if (key == "WINEDLLOVERRIDES") {
                    overrides = jsonText(option, "value");
                } else if (!key.empty() && key.find('=') == std::string::npos) {
                    environment.push_back(key + "=" + jsonText(option, "value"));
                }
            }
            c.add("Heroic", prefix, binary,
                  install == installs.end() ? fs::path() : install->second, std::move(environment),
                  std::move(overrides));
        }
    }
}

// Bottles: bottles/<name>/bottle.yml, the bottle's folder the prefix (or
// Path, when Custom_Path is set), its Runner under runners/<runner>. A
// "sys-" runner is the system's Wine, which the launch finds on PATH.
void findBottles(Collector& c) {
    for (const fs::path& root : {c.home / ".local/share/bottles",
                                 c.home / ".var/app/com.usebottles.bottles/data/bottles"}) {
        const fs::path bottles = root / "bottles";
        for (const std::string& name : entriesOf(bottles)) {
            const auto yaml = readYaml(c.files, bottles / name / "bottle.yml");
            if (!yaml) {
                continue;
            }
            fs::path prefix = bottles / name;
            const YAML::Node custom = (*yaml)["Custom_Path"];
            if (custom && custom.IsScalar() && custom.as<bool>(false)) {
                prefix = expandHome(yamlText(*yaml, "Path"), c.home);
            }
            const std::string runner = yamlText(*yaml, "Runner");
            fs::path binary;
            if (!runner.empty() && runner.rfind("sys-", 0) != 0 &&
                runner.find('/') == std::string::npos && runner != "." && runner != "..") {
                const fs::path folder = root / "runners" / runner;
                binary = isFile(folder / "bin/wine") ? folder / "bin/wine"
                                                     : folder / "files/bin/wine"; // Proton's
            }
            c.add("Bottles", prefix, binary);
        }
    }
}

// The KEY=VALUE lines of a PlayOnLinux prefix's playonlinux.cfg.
std::string configValue(const std::string& text, std::string_view key) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == '=') {
            return std::string(line.substr(key.size() + 1));
        }
        start = end + 1;
    }
    return {};
}

// PlayOnLinux: wineprefix/<name>, its playonlinux.cfg naming the Wine
// VERSION and ARCH kept under wine/linux-<arch>/<version>; without a
// VERSION the prefix runs on the system's Wine.
void findPlayOnLinux(Collector& c) {
    const fs::path root = c.home / ".PlayOnLinux";
    for (const std::string& name : entriesOf(root / "wineprefix")) {
        const fs::path prefix = root / "wineprefix" / name;
        fs::path binary;
        if (const auto cfg = c.files.read(prefix / "playonlinux.cfg")) {
            const std::string version = configValue(*cfg, "VERSION");
            std::string arch = configValue(*cfg, "ARCH");
            if (arch.empty()) {
                arch = "x86";
            }
            if (!version.empty() && version.find('/') == std::string::npos &&
                arch.find('/') == std::string::npos) {
                binary = root / "wine" / ("linux-" + arch) / version / "bin/wine";
            }
        }
        c.add("PlayOnLinux", prefix, binary);
    }
}

// The library folders steamapps/libraryfolders.vdf names: its "path" lines,
// with the format's escaped backslashes, each once. A file nested deeper
// than the bound is malformed, and names none.
std::vector<fs::path> steamLibraries(LauncherFiles& files, const fs::path& steam) {
    std::vector<fs::path> libraries{steam};
    std::set<fs::path> named{normalFolder(steam)};
    const auto text = files.read(steam / "steamapps/libraryfolders.vdf");
    // Its sections nest in braces; a quoted text ends with its line, as below.
    if (!text || !nestsWithinBound(*text, "{", "}", true)) {
        return libraries;
    }
    std::size_t at = 0;
    while ((at = text->find("\"path\"", at)) != std::string::npos) {
        at += 6;
        const std::size_t open = text->find('"', at);
        const std::size_t lineEnd = text->find('\n', at);
        if (open == std::string::npos || open > lineEnd) {
            continue;
        }
        std::string value;
        std::size_t i = open + 1;
        for (; i < text->size() && (*text)[i] != '"' && (*text)[i] != '\n'; ++i) {
            if ((*text)[i] == '\\' && i + 1 < text->size()) {
                ++i;
            }
            value.push_back((*text)[i]);
        }
        if (i < text->size() && (*text)[i] == '"' && !value.empty() && value.front() == '/' &&
            named.insert(normalFolder(value)).second) {
            libraries.emplace_back(value);
        }
        at = i;
    }
    return libraries;
}

// Steam: steamapps/compatdata/<id>/pfx in every library of every Steam
// installation; Proton records no one Wine binary for a prefix. ~/.steam/steam
// and ~/.steam/root lead to one of the others, and the installations name
// their own folders and each other's as libraries: each is read once.
void findSteam(Collector& c) {
    const fs::path flatpak = c.home / ".var/app/com.valvesoftware.Steam";
    std::set<fs::path> installations; // canonical
    std::set<fs::path> libraries;     // canonical
    const auto firstTime = [](std::set<fs::path>& read, const fs::path& folder) {
        std::error_code ec;
        fs::path canonical = fs::canonical(folder, ec);
        return !ec && read.insert(std::move(canonical)).second;
    };
    for (const fs::path& steam :
         {c.home / ".steam/steam", c.home / ".steam/root", c.home / ".local/share/Steam",
          flatpak / ".local/share/Steam", flatpak / "data/Steam"}) {
        if (!isFolder(steam) || !firstTime(installations, steam)) {
            continue;
        }
        for (const fs::path& library : steamLibraries(c.files, steam)) {
            if (!firstTime(libraries, library)) {
                continue;
            }
            const fs::path compatdata = library / "steamapps/compatdata";
            for (const std::string& id : entriesOf(compatdata)) {
                c.add("Steam", compatdata / id / "pfx", {});
            }
        }
    }
}

} // namespace

std::vector<FoundPrefix> discoverPrefixes(const fs::path& home, const GameFolderOf& gameFolderOf) {
    Collector c{home, gameFolderOf, {}, {}, {}, {}};
    if (home.empty() || !home.is_absolute()) {
        return {};
    }
    c.add("Wine", home / ".wine", {});
    for (void (*find)(Collector&) :
         {findLutris, findHeroic, findBottles, findPlayOnLinux, findSteam}) {
        c.files = LauncherFiles();
        try {
            find(c);
        } catch (const std::exception&) {
            // Out of memory, or a path the library refused: what was found
            // stays, and the next launcher is looked at.
        }
    }
    return std::move(c.found);
}

namespace {

bool sameFolder(const fs::path& a, const fs::path& b) {
    if (normalFolder(a) == normalFolder(b)) {
        return true;
    }
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

} // namespace

PrefixChoice choosePrefix(const std::optional<fs::path>& option, const char* winePrefixVariable,
                          const RememberedPrefixRead& remembered,
                          const std::vector<FoundPrefix>& found, const fs::path& home) {
    PrefixChoice choice;
    if (option && !option->empty()) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(*option, ec);
        choice.prefix = normalFolder(ec ? *option : absolute);
        choice.source = PrefixSource::Option;
    } else if (winePrefixVariable != nullptr && winePrefixVariable[0] == '/') {
        choice.prefix = normalFolder(fs::path(winePrefixVariable));
        choice.source = PrefixSource::Environment;
    } else if (const auto last = remembered(); last && last->is_absolute() && isFolder(*last)) {
        choice.prefix = normalFolder(*last);
        choice.source = PrefixSource::Remembered;
    } else {
        const FoundPrefix* holding = nullptr;
        std::size_t count = 0;
        for (const FoundPrefix& p : found) {
            if (!p.gameFolder.empty()) {
                holding = &p;
                ++count;
            }
        }
        if (count == 1) {
            choice.prefix = holding->prefix;
            choice.source = PrefixSource::Discovered;
        } else {
            choice.prefix = home / ".wine";
            choice.source = PrefixSource::Default;
        }
    }
    for (const FoundPrefix& p : found) {
        if (sameFolder(p.prefix, choice.prefix)) {
            choice.wineBinary = p.wineBinary;
            break;
        }
    }
    return choice;
}

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return fs::path(home);
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
        result != nullptr && result->pw_dir != nullptr && result->pw_dir[0] == '/') {
        return fs::path(result->pw_dir);
    }
    return {};
}

std::string pellorDirectoryText(std::string_view wineDefault) {
    return std::string(wineDefault);
}

} // namespace pellor
