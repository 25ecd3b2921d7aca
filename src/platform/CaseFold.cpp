#include "platform/CaseFold.h"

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

char32_t foldChar(char32_t c) {
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    }
    const locale_t loc = utf8Locale();
    if (!loc) {
        return c;
    }
    const auto upper = towupper_l(static_cast<wint_t>(c), loc);
    return static_cast<char32_t>(towlower_l(upper, loc));
}

// Decodes one code point at text[i], advancing i; invalid bytes map to
// U+DC80 + byte.
char32_t decodeAt(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    auto invalid = [&] {
        ++i;
        return static_cast<char32_t>(0xDC00u + b0);
    };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0u) == 0xC0u) {
        len = 2;
        cp = b0 & 0x1Fu;
    } else if ((b0 & 0xF0u) == 0xE0u) {
        len = 3;
        cp = b0 & 0x0Fu;
    } else if ((b0 & 0xF8u) == 0xF0u) {
        len = 4;
        cp = b0 & 0x07u;
    } else {
        return invalid();
    }
    if (i + len > text.size()) {
        return invalid();
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0u) != 0x80u) {
            return invalid();
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return invalid();
    }
    i += len;
    return cp;
}

bool matchFolded(const std::u32string& pat, const std::u32string& name) {
    // Greedy match with one backtrack point for the last "*".
    std::size_t p = 0, n = 0, starP = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == U'?' || pat[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pat.size() && pat[p] == U'*') {
            starP = p++;
            starN = n;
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

std::u32string foldCase(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        out.push_back(foldChar(decodeAt(utf8, i)));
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
        char32_t cp = decodeAt(utf8, i);
        if (cp >= 0xDC00 && cp <= 0xDCFF) {
            cp = 0xFFFD;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800u + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00u + (cp & 0x3FFu)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

} // namespace pellor
