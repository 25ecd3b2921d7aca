// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/InstallRecord.h"

#include "core/BackupNames.h"
#include "core/DurableFiles.h"
#include "platform/CaseFold.h"
#include "platform/HostNames.h"
#include "platform/PathText.h"

#include <cerrno>
#include <cstdint>

namespace fs = std::filesystem;

namespace pellor {
namespace {

constexpr std::string_view RecordHeader = "Pellor added files 2";
constexpr std::string_view LineRecordHeader = "Pellor added files 1";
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

} // namespace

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
    std::string out(RecordHeader);
    out += '\n';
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
