#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
    // to letter case (first match in directory order); a component that
    // matches nothing keeps its spelling. Empty when the drive is unknown.
    std::optional<std::filesystem::path> toHost(std::string_view text) const;

    // Windows text for a host path: the drive whose target is the deepest
    // ancestor of the path wins, the lowest letter among equals.
    std::optional<std::string> toWindows(const std::filesystem::path& host) const;

    // The drive letter (upper case) of a text starting with "X:", else 0.
    static char driveLetter(std::string_view text);

    // Drive letters (upper case) and their resolved host targets.
    const std::map<char, std::filesystem::path>& drives() const { return m_drives; }

private:
    std::filesystem::path m_prefix;
    std::map<char, std::filesystem::path> m_drives;
    // Every drive target both as written and with links resolved, so that
    // the way back works for either spelling of a host path.
    std::vector<std::pair<std::filesystem::path, char>> m_roots;
};

} // namespace pellor
