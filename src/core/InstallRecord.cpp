// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/InstallRecord.h"

#include "core/BackupNames.h"
#include "core/DurableFiles.h"
#include "platform/CaseFold.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/PathMapper.h"
#include "platform/PathText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace fs = std::filesystem;

namespace pellor {
namespace {

constexpr std::string_view RecordHeader = "Pellor added files 3";
constexpr std::string_view NoOriginHeader = "Pellor added files 2";
constexpr std::string_view LineRecordHeader = "Pellor added files 1";
// A host path is far shorter; anything longer is not ours.
constexpr std::size_t OriginFieldMax = 64 * 1024;
// A mod of a million files at the longest Windows path fits.
constexpr std::uint64_t RecordMaxBytes = std::uint64_t{256} << 20;

std::optional<std::size_t> entryOf(std::string_view folder) {
    const auto& table = gameFolders();
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        if (table[i] == folder) {
            return i;
        }
    }
    for (std::size_t i = 0; i < GameFolderCount; ++i) {
        if (foldedKey(table[i]) == foldedKey(folder)) {
            return i;
        }
    }
    return std::nullopt;
}

// A line of the old record: the longest known folder it starts with is its folder.
InstallRecord::File splitRelative(std::string_view line) {
    InstallRecord::File f;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < RootEntry; ++i) {
        const std::string_view e = gameFolders()[i];
        if (e.size() > longest && line.size() > e.size() &&
            foldedKey(line.substr(0, e.size())) == foldedKey(e)) {
            f.entry = i;
            longest = e.size();
        }
    }
    f.name = std::string(line.substr(longest));
    return f;
}

// The next NUL-terminated field of `body`, taken off it.
std::optional<std::string_view> takeField(std::string_view& body) {
    const auto end = body.find('\0');
    if (end == std::string_view::npos || end > OriginFieldMax) {
        return std::nullopt;
    }
    const std::string_view field = body.substr(0, end);
    body.remove_prefix(end + 1);
    return field;
}

std::optional<InstallRecord::Origin> takeOrigin(std::string_view& body) {
    InstallRecord::Origin origin;
    for (std::string* field : {&origin.id, &origin.game, &origin.gameHost, &origin.gameIdentity}) {
        const auto f = takeField(body);
        if (!f) {
            return std::nullopt;
        }
        *field = std::string(*f);
    }
    if (!isInstallId(origin.id) || origin.game.empty()) {
        return std::nullopt;
    }
    return origin;
}

} // namespace

InstallRecord::Origin gameOrigin(const PathMapper& mapper, std::string_view gameDirectory) {
    InstallRecord::Origin origin;
    origin.game = std::string(gameDirectory);
    if (const auto host = mapper.toHost(gameDirectory)) {
        origin.gameHost = host::textOf(*host);
        if (const auto info = host::fileInfo(*host, true); info && info->isFolder) {
            origin.gameIdentity = std::to_string(info->device) + ':' + std::to_string(info->inode);
        }
    }
    return origin;
}

bool sameGame(const InstallRecord::Origin& a, const InstallRecord::Origin& b) {
    return (!a.gameIdentity.empty() && a.gameIdentity == b.gameIdentity) ||
           (!a.gameHost.empty() && a.gameHost == b.gameHost);
}

bool isInstallId(std::string_view id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string fileKey(std::size_t entry, std::string_view name) {
    return std::to_string(entry) + '\0' + foldedKey(name);
}

std::optional<InstallRecord> InstallRecord::parse(std::string_view bytes) {
    const auto end = bytes.find('\n');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view header = bytes.substr(0, end);
    std::string_view body = bytes.substr(end + 1);
    InstallRecord record;
    if (header == RecordHeader) {
        auto origin = takeOrigin(body);
        if (!origin) {
            return std::nullopt;
        }
        record.setOrigin(std::move(*origin));
    }
    if (header == RecordHeader || header == NoOriginHeader) {
        while (!body.empty()) {
            const auto a = body.find('\0');
            const auto b = a == std::string_view::npos ? a : body.find('\0', a + 1);
            if (b == std::string_view::npos) {
                return std::nullopt; // cut off: not a record this program wrote
            }
            const auto entry = entryOf(body.substr(0, a));
            if (!entry || b == a + 1) {
                return std::nullopt;
            }
            record.append({*entry, std::string(body.substr(a + 1, b - a - 1))});
            body.remove_prefix(b + 1);
        }
        return record;
    }
    if (header == LineRecordHeader) {
        while (!body.empty()) {
            const auto nl = body.find('\n');
            const std::string_view line = body.substr(0, nl);
            if (!line.empty()) {
                // An older install wrote names that are no UTF-8 as their bytes.
                record.append(splitRelative(windowsName(line)));
            }
            body.remove_prefix(nl == std::string_view::npos ? body.size() : nl + 1);
        }
        return record;
    }
    return std::nullopt;
}

std::string InstallRecord::format() const {
    std::string out(m_origin ? RecordHeader : NoOriginHeader);
    out += '\n';
    if (m_origin) {
        for (const std::string* field :
             {&m_origin->id, &m_origin->game, &m_origin->gameHost, &m_origin->gameIdentity}) {
            out += *field;
            out += '\0';
        }
    }
    for (const File& f : m_files) {
        out += gameFolders()[f.entry];
        out += '\0';
        out += f.name;
        out += '\0';
    }
    return out;
}

void InstallRecord::addIfUnlisted(File file) {
    if (!contains(file.entry, file.name)) {
        append(std::move(file));
    }
}

bool InstallRecord::contains(std::size_t entry, std::string_view name) const {
    return m_keys.contains(fileKey(entry, name));
}

void InstallRecord::append(File file) {
    m_keys.insert(fileKey(file.entry, file.name));
    m_files.push_back(std::move(file));
}

RecordRead readRecord(const fs::path& backupHost) {
    RecordRead read;
    const fs::path file = backupHost / AddedListName;
    int error = 0;
    if (const auto bytes = durable::readFile(file, RecordMaxBytes, &error)) {
        read.record = InstallRecord::parse(*bytes);
        if (!read.record) {
            read.notARecord = true;
            read.unreadable = "Not an install record: " + host::textOf(file);
        }
        return read;
    }
    if (error != ENOENT) {
        read.unreadable = host::readErrorText(error) + ": " + host::textOf(file);
    }
    return read;
}

} // namespace pellor
