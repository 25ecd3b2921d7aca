// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace pellor::test {

// A real Wine prefix in a fresh temporary folder: drive_c, the dosdevices
// links c: -> ../drive_c and z: -> /, and a system.reg. Removed again (read-only
// files included) when the object goes.
class TempPrefix {
public:
    static constexpr std::string_view PellorDirectory = "C:\\Program Files\\Activision\\Pellor";
    static constexpr std::string_view GameDirectory =
        "C:\\Program Files\\Activision\\Star Trek Armada II";
    static constexpr std::string_view GameKey = "Software\\Activision\\Star Trek Armada II\\v1.0";

    TempPrefix();
    ~TempPrefix();
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path driveC() const { return m_path / "drive_c"; }

    // The host path of a C:\ text, spelled exactly as given (for building
    // fixtures; the code under test does its own mapping).
    std::filesystem::path host(std::string_view windowsText) const;
    std::filesystem::path gameHost() const { return host(GameDirectory); }
    std::filesystem::path modsHost() const { return host(PellorDirectory) / "mods"; }

    // system.reg: the header line, "#arch=win32" (or win64), then the body.
    void writeSystemReg(std::string_view body, bool win64 = false) const;
    // system.reg naming the game directory as INSTALLPATH (REG_SZ).
    void setInstallPath(std::string_view windowsPath) const;

    // Creates parent folders as needed; returns the file's path.
    static std::filesystem::path writeFile(const std::filesystem::path& file,
                                           std::string_view bytes);
    static std::string readFile(const std::filesystem::path& file);
    // A file of the game (rel below its folder) with a modification time
    // long past, so that a copy or a restore that loses the time shows.
    std::filesystem::path writeGameFile(const std::string& rel, std::string_view bytes) const;
    // The mod folder's "Backup" as an install that added nothing leaves it:
    // the folder, its empty install record naming the game (by default the
    // prefix's usual one, beside Pellor's folder) and the ledger's entry for
    // it. Returns the Backup's path.
    static std::filesystem::path makeInstalledBackup(const std::filesystem::path& modFolder,
                                                     const std::filesystem::path& gameHost = {},
                                                     std::string_view gameText = GameDirectory);
    static void setHidden(const std::filesystem::path& p, bool hidden = true);
    static void setDosAttributes(const std::filesystem::path& p, unsigned bits);
    // The attribute's text as stored, for texts Wine reads otherwise ("0X2").
    static void setDosAttributeText(const std::filesystem::path& p, std::string_view text);
    static void setReadOnly(const std::filesystem::path& p, bool readOnly = true);

private:
    std::filesystem::path m_path;
};

// Every entry below a folder but the folders themselves: relative path ->
// (contents, modification time). Hidden leftovers count like any file; the
// folders do not, since an install makes the game's missing known folders.
using Snapshot = std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>;
Snapshot snapshot(const std::filesystem::path& root);

// Escapes a text for a REG_SZ value of system.reg ("\\" and "\"").
std::string regQuote(std::string_view text);

} // namespace pellor::test
