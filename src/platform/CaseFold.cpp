// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CaseFold.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace pellor {

namespace {

// Every stride-th unit from first to last maps to itself plus delta.
struct CaseRun {
    char16_t first;
    char16_t last;
    std::uint8_t stride;
    std::int32_t delta;
};

#include "platform/WineCaseTable.inc"

// A two-level table of deltas: the high byte of a unit picks a block of 256
// (block 0 is all zeros, shared by every high byte Wine's case leaves
// alone), the low byte the delta in it. One lookup a unit, about 10 KB.
template <std::size_t Blocks> struct CaseTable {
    std::array<std::uint8_t, 256> block{};
    std::array<std::array<char16_t, 256>, Blocks> delta{};

    char16_t map(char16_t u) const {
        return static_cast<char16_t>(u + delta[block[u >> 8]][u & 0xFF]);
    }
};

template <std::size_t N> constexpr std::size_t blocksOf(const CaseRun (&runs)[N]) {
    std::array<bool, 256> used{};
    for (const CaseRun& r : runs) {
        for (unsigned u = r.first; u <= r.last; u += r.stride) {
            used[u >> 8] = true;
        }
    }
    return 1 + static_cast<std::size_t>(std::count(used.begin(), used.end(), true));
}

template <std::size_t Blocks, std::size_t N>
constexpr CaseTable<Blocks> tableOf(const CaseRun (&runs)[N]) {
    CaseTable<Blocks> t{};
    std::size_t next = 1;
    for (const CaseRun& r : runs) {
        for (unsigned u = r.first; u <= r.last; u += r.stride) {
            if (t.block[u >> 8] == 0) {
                t.block[u >> 8] = static_cast<std::uint8_t>(next++);
            }
            t.delta[t.block[u >> 8]][u & 0xFF] = static_cast<char16_t>(r.delta);
        }
    }
    return t;
}

constexpr auto UpperTable = tableOf<blocksOf(WineUpperRuns)>(WineUpperRuns);
constexpr auto LowerTable = tableOf<blocksOf(WineLowerRuns)>(WineLowerRuns);

char16_t upperUnit(char16_t u) {
    if (u < 0x80) {
        return (u >= 'a' && u <= 'z') ? static_cast<char16_t>(u - 0x20) : u;
    }
    return UpperTable.map(u);
}

char16_t lowerUnit(char16_t u) {
    if (u < 0x80) {
        return (u >= 'A' && u <= 'Z') ? static_cast<char16_t>(u + 0x20) : u;
    }
    return LowerTable.map(u);
}

// The UTF-16 units of a UTF-8 text, one at a time, a stray byte as its
// escape (U+DC80..U+DCFF): what Wine compares, without a buffer.
class Utf16Units {
public:
    explicit Utf16Units(std::string_view text) : m_text(text) {}

    bool done() const { return m_low == 0 && m_pos >= m_text.size(); }

    char16_t next() {
        if (m_low != 0) {
            return std::exchange(m_low, char16_t(0));
        }
        const auto byte = static_cast<unsigned char>(m_text[m_pos]);
        if (byte < 0x80) {
            ++m_pos;
            return byte;
        }
        const char32_t c = decodeUtf8(m_text, m_pos, InvalidUtf8::Escape);
        if (c < 0x10000) {
            return static_cast<char16_t>(c);
        }
        m_low = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    char16_t m_low = 0;
};

// <0, 0 or >0 as a sorts before, with or after b, unit by unit, each unit
// in upper case first when asked (a shorter text before its extensions).
int compareUnits(std::string_view a, std::string_view b, bool upper) {
    Utf16Units x(a), y(b);
    while (!x.done() && !y.done()) {
        char16_t u = x.next();
        char16_t v = y.next();
        if (upper) {
            u = upperUnit(u);
            v = upperUnit(v);
        }
        if (u != v) {
            return u < v ? -1 : 1;
        }
    }
    return x.done() ? (y.done() ? 0 : -1) : 1;
}

// The folded UTF-16 units of a text: what a pattern matches, "?" standing
// for one unit as in Wine (a character beyond U+FFFF takes two).
std::u16string foldUnits(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (Utf16Units units(utf8); !units.done();) {
        out.push_back(lowerUnit(upperUnit(units.next())));
    }
    return out;
}

bool matchFolded(std::u16string_view pat, std::u16string_view name) {
    // Greedy match with one backtrack point for the last "*".
    std::size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    // A "*" is a wildcard before anything else, also where the name holds a
    // "*" itself (Linux allows one).
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && (pat[p] == u'?' || pat[p] == name[n])) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == u'*') {
        ++p;
    }
    return p == pat.size();
}

} // namespace

char32_t toLowerChar(char32_t c) {
    return c < 0x10000 ? lowerUnit(static_cast<char16_t>(c)) : c;
}

char32_t toUpperChar(char32_t c) {
    return c < 0x10000 ? upperUnit(static_cast<char16_t>(c)) : c;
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
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
        }
        return out;
    }
    // An escaped stray byte encodes as a surrogate, which no valid text
    // holds: it cannot meet the key of another name.
    for (std::size_t i = 0; i < utf8.size();) {
        appendUtf8(out, foldChar(decodeUtf8(utf8, i, InvalidUtf8::Escape)));
    }
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // One upper case unit by unit is one fold (tools/wine-case-tables checks
    // that of Wine's tables), so foldedKey agrees.
    return a == b || compareUnits(a, b, true) == 0;
}

std::u16string wineSortKey(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (Utf16Units units(utf8); !units.done();) {
        out.push_back(upperUnit(units.next()));
    }
    return out;
}

bool lessAsWineSorts(std::string_view a, std::string_view b) {
    if (const int order = compareUnits(a, b, true); order != 0) {
        return order < 0;
    }
    if (const int order = compareUnits(a, b, false); order != 0) {
        return order < 0;
    }
    return a < b;
}

bool matchesPattern(std::string_view pattern, std::string_view name) {
    const std::u16string pat = foldUnits(pattern);
    const std::u16string folded = foldUnits(name);
    if (matchFolded(pat, folded)) {
        return true;
    }
    // DOS rule: "name.*" also matches "name" (so "*.*" matches everything).
    if (pat.size() >= 2 && pat[pat.size() - 2] == u'.' && pat.back() == u'*') {
        return matchFolded(std::u16string_view(pat).substr(0, pat.size() - 2), folded);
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
