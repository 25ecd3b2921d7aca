// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TempPrefix.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace pellor::test {

// A temporary home folder for the launchers' files and the prefixes they
// name, removed again with everything below it.
class TempHome {
public:
    TempHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pellor-home-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern;
    }
    ~TempHome() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A prefix as Wine leaves it at the given folder: drive_c, the c: and z:
// links and system.reg. With game "default" the game is in the default
// folder; with a Windows text (C:\...) INSTALLPATH names it and that folder
// is made; empty: no game.
inline void makeWinePrefix(const std::filesystem::path& prefix, std::string_view game = {}) {
    namespace fs = std::filesystem;
    fs::create_directories(prefix / "drive_c/windows");
    fs::create_directories(prefix / "dosdevices");
    fs::create_symlink("../drive_c", prefix / "dosdevices/c:");
    fs::create_symlink("/", prefix / "dosdevices/z:");
    std::string reg = "WINE REGISTRY Version 2\n#arch=win32\n\n";
    std::string folder;
    if (game == "default") {
        folder = "Program Files/Activision/Star Trek Armada II";
    } else if (!game.empty()) {
        reg += "[" + regQuote(TempPrefix::GameKey) + "] 1700000000\n\"INSTALLPATH\"=\"" +
               regQuote(game) + "\"\n";
        folder = std::string(game.substr(3));
        for (char& c : folder) {
            c = c == '\\' ? '/' : c;
        }
    }
    TempPrefix::writeFile(prefix / "system.reg", reg);
    if (!folder.empty()) {
        TempPrefix::writeFile(prefix / "drive_c" / folder / "Armada2.exe", "MZ");
    }
}

} // namespace pellor::test
