// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CaseFold.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace pellor {

namespace {

locale_t utf8Locale() {
    // Made once and kept: case mapping must not depend on the user's locale.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l) {
            l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        }
        return l;
    }();
    return loc;
}

bool matchFolded(const std::u32string& pat, const std::u32string& name) {
    // Greedy match with one backtrack point for the last "*".
    std::size_t p = 0, n = 0, starP = std::u32string::npos, starN = 0;
    // A "*" is a wildcard before anything else, also where the name holds a
    // "*" itself (Linux allows one).
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == U'*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && (pat[p] == U'?' || pat[p] == name[n])) {
            ++p;
            ++n;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == U'*') {
        ++p;
    }
    return p == pat.size();
}

} // namespace

char32_t toLowerChar(char32_t c) {
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    }
    const locale_t loc = utf8Locale();
    return loc ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc)) : c;
}

char32_t toUpperChar(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    }
    const locale_t loc = utf8Locale();
    return loc ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), loc)) : c;
}

char32_t foldChar(char32_t c) {
    return toLowerChar(toUpperChar(c));
}

std::u32string foldCase(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        out.push_back(foldChar(decodeUtf8(utf8, i, InvalidUtf8::Escape)));
    }
    return out;
}

std::string foldedKey(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
        // The common case: no decoding, no second buffer.
        for (char c : utf8) {
            appendUtf8(out, foldChar(static_cast<unsigned char>(c)));
        }
        return out;
    }
    // An escaped stray byte encodes as a surrogate, which no valid text
    // holds: it cannot meet the key of another name.
    for (const char32_t c : foldCase(utf8)) {
        appendUtf8(out, c);
    }
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    return foldCase(a) == foldCase(b);
}

bool lessAsWineSorts(std::string_view a, std::string_view b) {
    const auto fa = foldCase(a);
    const auto fb = foldCase(b);
    if (fa != fb) {
        return fa < fb;
    }
    return a < b;
}

bool matchesPattern(std::string_view pattern, std::string_view name) {
    const auto pat = foldCase(pattern);
    const auto folded = foldCase(name);
    if (matchFolded(pat, folded)) {
        return true;
    }
    // DOS rule: "name.*" also matches "name" (so "*.*" matches everything).
    if (pat.size() >= 2 && pat[pat.size() - 2] == U'.' && pat.back() == U'*') {
        return matchFolded(pat.substr(0, pat.size() - 2), folded);
    }
    return false;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        appendUtf16(out, decodeUtf8(utf8, i, InvalidUtf8::Replace));
    }
    return out;
}

} // namespace pellor
