// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 and UTF-16 code points, one at a time. Callers differ in what a stray
// byte means to them, so each chooses it.
namespace pellor {

// What decodeUtf8 does at a byte that starts no well-formed sequence (a stray
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF, a
// sequence cut short by the end of the text).
enum class InvalidUtf8 {
    Replace, // gives U+FFFD and consumes the byte
    Escape,  // gives U+DC00 + byte (U+DC80..U+DCFF) and consumes the byte
    Stop,    // gives NotUtf8 and leaves pos on the byte
};

inline constexpr char32_t NotUtf8 = 0xFFFFFFFF;

// Decodes the code point at text[pos] (pos < text.size()) and moves pos past it.
char32_t decodeUtf8(std::string_view text, std::size_t& pos, InvalidUtf8 invalid);

// cp must be a code point (at most U+10FFFF); UTF-16 takes a surrogate pair
// for one past the BMP.
void appendUtf8(std::string& out, char32_t cp);
void appendUtf16(std::u16string& out, char32_t cp);

} // namespace pellor
