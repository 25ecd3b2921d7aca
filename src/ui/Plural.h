// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

namespace pellor {

// The one place a count picks its noun: "1 file", "3 files", "0 files".
inline QString countedNoun(std::uint64_t count, const char* singular, const char* plural) {
    return QString::number(count) + u' ' + QString::fromLatin1(count == 1 ? singular : plural);
}
// The noun alone, for a sentence that puts the count elsewhere.
inline QString nounFor(std::uint64_t count, const char* singular, const char* plural) {
    return QString::fromLatin1(count == 1 ? singular : plural);
}

} // namespace pellor
