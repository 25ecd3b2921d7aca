// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace pellor {

// A registry read never throws: what it gives when anything fails, an
// exception included, is the caller's default text (or nothing, when even
// that cannot be made).
template <typename Read>
std::string readOrDefault(std::string_view defaultText, Read&& read) noexcept {
    try {
        return read();
    } catch (...) {
        try {
            return std::string(defaultText);
        } catch (...) {
            return {};
        }
    }
}

} // namespace pellor
