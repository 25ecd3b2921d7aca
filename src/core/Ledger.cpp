// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Ledger.h"

#include "core/DurableFiles.h"
#include "core/InstallRecord.h"
#include "platform/CaseFold.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/PathMapper.h"
#include "platform/PathText.h"

#include <algorithm>
#include <cerrno>
#include <random>

namespace pellor {
namespace {

constexpr std::string_view LedgerHeader = "Pellor ledger 1";
// Ten thousand installs take under a megabyte.
constexpr std::uint64_t LedgerMaxBytes = std::uint64_t{64} << 20;

} // namespace

std::optional<std::vector<Ledger::Entry>> Ledger::parse(std::string_view bytes) {
    const auto end = bytes.find('\n');
    if (end == std::string_view::npos || bytes.substr(0, end) != LedgerHeader) {
        return std::nullopt;
    }
    bytes.remove_prefix(end + 1);
    std::vector<Entry> entries;
    while (!bytes.empty()) {
        const auto a = bytes.find('\0');
        const auto b = a == std::string_view::npos ? a : bytes.find('\0', a + 1);
        if (b == std::string_view::npos || b == a + 1 || !isInstallId(bytes.substr(0, a))) {
            return std::nullopt;
        }
        entries.push_back(
            {std::string(bytes.substr(0, a)), std::string(bytes.substr(a + 1, b - a - 1))});
        bytes.remove_prefix(b + 1);
    }
    return entries;
}

std::string Ledger::format(const std::vector<Entry>& entries) {
    std::string out(LedgerHeader);
    out += '\n';
    for (const Entry& e : entries) {
        out += e.id;
        out += '\0';
        out += e.mod;
        out += '\0';
    }
    return out;
}

Ledger Ledger::read(const PathMapper& mapper, std::string_view pellorDirectory) {
    Ledger ledger;
    const auto dir = mapper.toHost(pellorDirectory);
    if (!dir) {
        ledger.m_unreadable = "Cannot find the folder of " + std::string(pellorDirectory);
        return ledger;
    }
    ledger.m_file = *dir / std::string(LedgerName);
    int error = 0;
    const auto bytes = durable::readFile(ledger.m_file, LedgerMaxBytes, &error);
    if (!bytes) {
        if (error != ENOENT) {
            ledger.m_unreadable = host::readErrorText(error) + ": " + host::textOf(ledger.m_file);
        }
        return ledger;
    }
    if (auto entries = parse(*bytes)) {
        ledger.m_entries = std::move(*entries);
    } else {
        ledger.m_unreadable = "Not Pellor's ledger of its installs: " + host::textOf(ledger.m_file);
    }
    return ledger;
}

bool Ledger::holds(std::string_view id, std::string_view mod) const {
    const std::string key = foldedKey(mod);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.id == id && foldedKey(e.mod) == key; });
}

Status Ledger::write(std::vector<Entry> entries) {
    if (!m_unreadable.empty()) {
        return Status::failure(m_unreadable);
    }
    if (Status s = durable::writeFile(m_file, format(entries)); !s) {
        return s;
    }
    m_entries = std::move(entries);
    return Status::success();
}

Status Ledger::add(std::string id, std::string mod) {
    std::vector<Entry> entries = m_entries;
    entries.push_back({std::move(id), std::move(mod)});
    return write(std::move(entries));
}

Status Ledger::remove(std::string_view id) {
    std::vector<Entry> entries = m_entries;
    if (std::erase_if(entries, [&](const Entry& e) { return e.id == id; }) == 0) {
        return Status::success();
    }
    return write(std::move(entries));
}

std::string newInstallId() {
    std::random_device random;
    std::string id;
    constexpr char Digits[] = "0123456789abcdef";
    while (id.size() < 32) {
        for (unsigned word = random(), k = 0; k < 8; ++k, word >>= 4) {
            id += Digits[word & 0xf];
        }
    }
    return id;
}

} // namespace pellor
