// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TempPrefix.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace pellor::test {

namespace {

void makeWritable(const fs::path& root) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec))) {
        return;
    }
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                    ec);
    if (fs::is_directory(fs::symlink_status(root, ec))) {
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_symlink()) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
        }
    }
}

} // namespace

TempPrefix::TempPrefix() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/pellor-test-XXXXXX";
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = fs::path(buffer.data());
    fs::create_directories(m_path / "drive_c");
    fs::create_directories(m_path / "dosdevices");
    fs::create_directory_symlink("../drive_c", m_path / "dosdevices" / "c:");
    fs::create_directory_symlink("/", m_path / "dosdevices" / "z:");
    writeSystemReg("");
}

TempPrefix::~TempPrefix() {
    std::error_code ec;
    makeWritable(m_path);
    fs::remove_all(m_path, ec);
}

fs::path TempPrefix::host(std::string_view windowsText) const {
    std::string text(windowsText);
    if (text.size() < 2 || (text[0] != 'C' && text[0] != 'c') || text[1] != ':') {
        throw std::invalid_argument("TempPrefix::host takes C:\\ texts");
    }
    fs::path result = driveC();
    std::string component;
    for (std::size_t i = 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\\' || text[i] == '/') {
            if (!component.empty()) {
                result /= component;
            }
            component.clear();
        } else {
            component += text[i];
        }
    }
    return result;
}

void TempPrefix::writeSystemReg(std::string_view body, bool win64) const {
    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
    text += win64 ? "#arch=win64\n\n" : "#arch=win32\n\n";
    text += body;
    writeFile(m_path / "system.reg", text);
}

void TempPrefix::setInstallPath(std::string_view windowsPath) const {
    std::string body = "[Software\\\\Activision\\\\Star Trek Armada II\\\\v1.0] 1700000000\n"
                       "#time=1d9e0a1b2c3d4e5\n"
                       "\"INSTALLPATH\"=\"" +
                       regQuote(windowsPath) + "\"\n";
    writeSystemReg(body);
}

fs::path TempPrefix::writeFile(const fs::path& file, std::string_view bytes) {
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
    return file;
}

fs::path TempPrefix::writeGameFile(const std::string& rel, std::string_view bytes) const {
    const fs::path p = writeFile(gameHost() / rel, bytes);
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    return p;
}

std::string TempPrefix::readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

namespace {

// The name as Pellor lists it: a name that is no UTF-8 reads as its bytes in
// cp1252, which for the letters the tests use is Latin-1.
std::string listedName(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        bool valid = n > 0 && i + n <= bytes.size();
        for (std::size_t k = 1; valid && k < n; ++k) {
            valid = (static_cast<unsigned char>(bytes[i + k]) >> 6) == 2;
        }
        if (!valid) {
            std::string out;
            for (const char b : bytes) {
                const auto u = static_cast<unsigned char>(b);
                if (u < 0x80) {
                    out += b;
                } else {
                    out += static_cast<char>(0xC0 | (u >> 6));
                    out += static_cast<char>(0x80 | (u & 0x3F));
                }
            }
            return out;
        }
        i += n;
    }
    return bytes;
}

} // namespace

fs::path TempPrefix::makeInstalledBackup(const fs::path& modFolder, const fs::path& gameHost,
                                         std::string_view gameText) {
    const fs::path pellor = modFolder.parent_path().parent_path();
    const fs::path game =
        gameHost.empty() ? pellor.parent_path() / "Star Trek Armada II" : gameHost;
    static std::mt19937_64 random{std::random_device{}()};
    std::ostringstream id;
    id << std::hex << std::setfill('0') << std::setw(16) << random() << std::setw(16) << random();
    std::string identity;
    struct stat st {};
    if (stat(game.c_str(), &st) == 0) {
        identity = std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
    }
    std::string record = "Pellor added files 3\n";
    for (const std::string& field : {id.str(), std::string(gameText), game.string(), identity}) {
        record += field;
        record += '\0';
    }
    const fs::path backup = modFolder / "Backup";
    writeFile(backup / ".pellor-added", record);
    const fs::path ledger = pellor / ".pellor-ledger";
    std::string entries = fs::exists(ledger) ? readFile(ledger) : "Pellor ledger 1\n";
    entries += id.str() + '\0' + listedName(modFolder.filename().string()) + '\0';
    writeFile(ledger, entries);
    return backup;
}

void TempPrefix::setDosAttributes(const fs::path& p, unsigned bits) {
    std::ostringstream value;
    value << "0x" << std::hex << bits;
    setDosAttributeText(p, value.str());
}

void TempPrefix::setDosAttributeText(const fs::path& p, std::string_view text) {
    if (setxattr(p.c_str(), "user.DOSATTRIB", text.data(), text.size(), 0) != 0) {
        throw std::system_error(errno, std::generic_category(), "setxattr " + p.string());
    }
}

void TempPrefix::setHidden(const fs::path& p, bool hidden) {
    setDosAttributes(p, hidden ? 0x2 : 0x0);
}

void TempPrefix::setReadOnly(const fs::path& p, bool readOnly) {
    const auto writeBits =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(p, writeBits, readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

Snapshot snapshot(const fs::path& root) {
    Snapshot s;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_directory()) {
            s[fs::relative(e.path(), root).string()] = {TempPrefix::readFile(e.path()),
                                                        fs::last_write_time(e.path())};
        }
    }
    return s;
}

std::string regQuote(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

} // namespace pellor::test
