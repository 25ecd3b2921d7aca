// SPDX-License-Identifier: GPL-3.0-or-later
// The listing's pattern matcher against a plain table-driven matcher over the
// same folded UTF-16 units. Input: the pattern, LF, the name.
#include "FuzzCheck.h"
#include "platform/CaseFold.h"

#include <string>
#include <vector>

using namespace pellor;

namespace {

bool reference(const std::u32string& pat, const std::u32string& name) {
    // matched[j]: the pattern so far matches the first j characters of name.
    std::vector<char> matched(name.size() + 1, 0);
    matched[0] = 1;
    for (const char32_t p : pat) {
        std::vector<char> next(name.size() + 1, 0);
        if (p == U'*') {
            char any = 0;
            for (std::size_t j = 0; j <= name.size(); ++j) {
                any = static_cast<char>(any | matched[j]);
                next[j] = any;
            }
        } else {
            for (std::size_t j = 0; j < name.size(); ++j) {
                next[j + 1] = matched[j] && (p == U'?' || p == name[j]);
            }
        }
        matched.swap(next);
    }
    return matched[name.size()] != 0;
}

// The folded code points as UTF-16 units, one element each: "?" matches one
// unit.
std::u32string units(const std::u32string& folded) {
    std::u32string out;
    for (const char32_t c : folded) {
        if (c < 0x10000) {
            out += c;
        } else {
            out += static_cast<char32_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char32_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [pattern, name] = fuzz::splitAt(fuzz::asText(data, size), '\n');
    // Names come from folder listings, at most 255 bytes on the host; the work
    // grows with pattern length times name length.
    name = name.substr(0, 255);
    const std::u32string pat = units(foldCase(pattern));
    const std::u32string folded = units(foldCase(name));
    bool expected = reference(pat, folded);
    if (!expected && pat.size() >= 2 && pat[pat.size() - 2] == U'.' && pat.back() == U'*') {
        expected = reference(pat.substr(0, pat.size() - 2), folded);
    }
    FUZZ_CHECK(matchesPattern(pattern, name) == expected);
    FUZZ_CHECK(matchesPattern("*", name));
    FUZZ_CHECK(matchesPattern("*.*", name));
    if (name.find_first_of("*?") == std::string_view::npos) {
        FUZZ_CHECK(matchesPattern(name, name));
    }
    return 0;
}
