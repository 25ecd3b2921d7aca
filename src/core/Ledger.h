// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Status.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellor {

class PathMapper;

// Pellor's own list of the Backups its installs made: for each, the mod
// folder's name and the random id its install record holds. It lies in the
// program directory, outside every mod folder, where no archive, paste or
// copied folder can put one: a record whose id it does not hold for that mod
// folder came from elsewhere and is never used. An install writes its entry,
// flushed, before its Backup appears; an uninstall drops it once that
// Backup is gone.
inline constexpr std::string_view LedgerName = ".pellor-ledger";

class Ledger {
public:
    struct Entry {
        std::string id;
        std::string mod; // the mod folder's name
    };

    // The ledger of the program directory. One that is not there is empty;
    // one that cannot be read (a FIFO, a link, far too large, not a ledger)
    // says why in unreadable(), and nothing may be installed, uninstalled
    // or removed while it does: what it would say is not known.
    static Ledger read(const PathMapper& mapper, std::string_view pellorDirectory);

    const std::string& unreadable() const { return m_unreadable; }
    // The id is one of the mod folder's (its name in any letter case).
    bool holds(std::string_view id, std::string_view mod) const;
    const std::vector<Entry>& entries() const { return m_entries; }

    // Written and flushed before they return; nothing changes on failure.
    [[nodiscard]] Status add(std::string id, std::string mod);
    [[nodiscard]] Status remove(std::string_view id);

    static std::optional<std::vector<Entry>> parse(std::string_view bytes);
    static std::string format(const std::vector<Entry>& entries);

private:
    [[nodiscard]] Status write(std::vector<Entry> entries);

    std::filesystem::path m_file;
    std::vector<Entry> m_entries;
    std::string m_unreadable;
};

// A new install's id: 32 random lower-case hex digits.
std::string newInstallId();

} // namespace pellor
