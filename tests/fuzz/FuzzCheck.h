// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../support/CrLf.h"
#include "platform/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

// A promise of the code under test that an input broke: libFuzzer keeps the
// input as a crash, so it is found again and replayed.
#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void(0) : ::pellor::fuzz::fail(#condition, __FILE__, __LINE__))

namespace pellor::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline bool isUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (decodeUtf8(text, pos, InvalidUtf8::Stop) == NotUtf8) {
            return false;
        }
    }
    return true;
}

// The text before the first separator and the rest after it; without one,
// all of it and an empty rest.
inline std::pair<std::string_view, std::string_view> splitAt(std::string_view text,
                                                             char separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) {
        return {text, {}};
    }
    return {text.substr(0, at), text.substr(at + 1)};
}

using test::withCrLf;

} // namespace pellor::fuzz
