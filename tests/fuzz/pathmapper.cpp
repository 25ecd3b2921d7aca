// SPDX-License-Identifier: GPL-3.0-or-later
// The path mapper's text parsing, on a tiny real prefix made once per process:
// a text maps to a host path, that path maps back to a text, and the text maps
// to the same host path again. Texts that start with "/" are taken inside the
// prefix, so that the run reads nothing else of the machine.
#include "platform/PathMapper.h"

#include "FuzzCheck.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace pellor;

namespace {

class FuzzPrefix {
public:
    FuzzPrefix() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/pellor-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            fuzz::fail("mkdtemp", __FILE__, __LINE__);
        }
        m_root = pattern;
        const fs::path c = m_root / "drive_c";
        const fs::path game = c / "Program Files" / "Activision" / "Star Trek Armada II";
        fs::create_directories(game / "odf" / "ships");
        fs::create_directories(c / "Pellor" / "mods" / "Ünïcode Mod");
        fs::create_directories(c / "twin");
        fs::create_directories(c / "Twin");
        std::ofstream(game / "odf" / "ships" / "FDestroy.odf") << "x";
        std::ofstream(c / "Pellor" / "mods" / "ModInfo.TXT") << "x";
        fs::create_directory_symlink("Program Files/Activision", c / "Games");
        // A loop, as Wine's own z: -> / makes one: every depth of it exists.
        fs::create_directory_symlink(".", c / "l");
        fs::create_directories(m_root / "dosdevices");
        fs::create_directory_symlink("../drive_c", m_root / "dosdevices" / "c:");
        fs::create_directory_symlink("../drive_c/Program Files/Activision/Star Trek Armada II",
                                     m_root / "dosdevices" / "d:");
        fs::create_directory_symlink("../missing", m_root / "dosdevices" / "e:");
    }
    ~FuzzPrefix() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    FuzzPrefix(const FuzzPrefix&) = delete;
    FuzzPrefix& operator=(const FuzzPrefix&) = delete;

    const fs::path& root() const { return m_root; }

private:
    fs::path m_root;
};

bool endsInDotOrBlank(const fs::path& p) {
    for (const auto& name : p) {
        const std::string& n = name.native();
        if (!n.empty() && (n.back() == '.' || n.back() == ' ')) {
            return true;
        }
    }
    return false;
}

bool isThere(const fs::path& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzPrefix prefix;
    static const PathMapper mapper(prefix.root());

    std::string text(fuzz::asText(data, size));
    if (!text.empty() && text[0] == '/') {
        text = prefix.root().string() + text;
    }

    std::optional<host::FileInfo> last;
    const std::optional<fs::path> hostPath = mapper.toHost(text, last);
    const char letter = text.find('\0') == std::string::npos ? PathMapper::driveLetter(text) : 0;
    if (letter != 0 && text[0] != '/') {
        FUZZ_CHECK(hostPath.has_value() == mapper.drives().contains(letter));
    }
    if (!hostPath) {
        return 0;
    }
    // The host cannot name a path holding a NUL: the system calls would
    // stop at it and act on a shorter path.
    FUZZ_CHECK(hostPath->native().find('\0') == std::string::npos);
    if (last) {
        FUZZ_CHECK(isThere(*hostPath));
    }

    const std::optional<std::string> back = mapper.toWindows(*hostPath);
    if (letter != 0 && text[0] != '/') {
        FUZZ_CHECK(back.has_value());
    }
    if (back) {
        FUZZ_CHECK(PathMapper::driveLetter(*back) != 0);
        // Win32 reads a name's trailing dots and blanks away: such a name
        // is found by its text while it is there, and a missing one is the
        // name without them.
        if (isThere(*hostPath) || !endsInDotOrBlank(*hostPath)) {
            FUZZ_CHECK(mapper.toHost(*back) == hostPath);
        }
    }

    // The way back alone, from any host path.
    if (const auto any = mapper.toWindows(fs::path(std::string(fuzz::asText(data, size))))) {
        FUZZ_CHECK(PathMapper::driveLetter(*any) != 0);
    }
    return 0;
}
