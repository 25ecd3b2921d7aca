// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Registry.h"

#include "platform/CaseFold.h"
#include "platform/RegistryDefault.h"
#include "platform/Utf8.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pellor {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    return static_cast<unsigned>(c - 'A' + 10);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

void skipBlanks(std::string_view s, std::size_t& pos) {
    while (pos < s.size() && isBlank(s[pos])) {
        ++pos;
    }
}

// Walks UTF-16 units as code points: pairs are joined, a lone surrogate becomes U+FFFD.
template <typename F> void forEachCodePoint(std::u16string_view s, F&& f) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char32_t u = s[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            f(0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00u));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            f(Replacement);
        } else {
            f(u);
        }
    }
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    forEachCodePoint(s, [&](char32_t cp) { appendUtf8(out, cp); });
    return out;
}

// Wine's registry, like Windows, ignores letter case in key and value names,
// beyond ASCII too, by comparing them in upper case alone.
std::u32string foldedName(std::u16string_view s) {
    std::u32string out;
    out.reserve(s.size());
    forEachCodePoint(s, [&](char32_t cp) { out += toUpperChar(cp); });
    return out;
}

std::u32string foldedName(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        out += toUpperChar(decodeUtf8(utf8, pos, InvalidUtf8::Replace));
    }
    return out;
}

// Decodes a quoted text of Wine's format from pos up to the unescaped endChar, and
// moves pos past it. False when the line ends first. Escapes give UTF-16 units, so a
// character beyond the BMP arrives as two \x escapes; raw UTF-8 is converted.
bool decodeQuoted(std::string_view s, std::size_t& pos, char endChar, std::u16string& out) {
    while (pos < s.size()) {
        const char c = s[pos];
        if (c == endChar) {
            ++pos;
            return true;
        }
        if (c != '\\') {
            appendUtf16(out, decodeUtf8(s, pos, InvalidUtf8::Replace));
            continue;
        }
        if (++pos == s.size()) {
            return false;
        }
        const char e = s[pos++];
        switch (e) {
        case 'a':
            out += u'\a';
            break;
        case 'b':
            out += u'\b';
            break;
        case 'e':
            out += u'\x1b';
            break;
        case 'f':
            out += u'\f';
            break;
        case 'n':
            out += u'\n';
            break;
        case 'r':
            out += u'\r';
            break;
        case 't':
            out += u'\t';
            break;
        case 'v':
            out += u'\v';
            break;
        case 'x': {
            if (pos == s.size() || !isHexDigit(s[pos])) {
                out += u'x';
                break;
            }
            unsigned unit = 0;
            for (int i = 0; i < 4 && pos < s.size() && isHexDigit(s[pos]); ++i) {
                unit = unit * 16 + hexValue(s[pos++]);
            }
            out += static_cast<char16_t>(unit);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned unit = static_cast<unsigned>(e - '0');
                for (int i = 0; i < 2 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++i) {
                    unit = unit * 8 + static_cast<unsigned>(s[pos++] - '0');
                }
                out += static_cast<char16_t>(unit);
            } else {
                // Unknown escapes, "\\" and "\"" stand for the character itself.
                --pos;
                appendUtf16(out, decodeUtf8(s, pos, InvalidUtf8::Replace));
            }
            break;
        }
    }
    return false;
}

// Moves pos past the quoted text decodeQuoted reads from it, without
// decoding it: the same end, found by its bytes alone (an escaped
// character, the digits after it and the bytes of a character beyond ASCII
// are never the end character). Most of a prefix's registry lies in keys
// nobody asked for, and their value names need no more than this.
bool skipQuoted(std::string_view s, std::size_t& pos, char endChar) {
    while (pos < s.size()) {
        const char c = s[pos++];
        if (c == endChar) {
            return true;
        }
        if (c == '\\') {
            if (pos == s.size()) {
                return false;
            }
            ++pos;
        }
    }
    return false;
}

// The count of characters of a quoted text of ASCII whose only escape is
// the doubled backslash, as nearly every key's name is, read from its bytes; nothing for
// any other text, or one without its end.
std::optional<std::size_t> plainCount(std::string_view s, std::size_t pos, char endChar) {
    std::size_t count = 0;
    while (pos < s.size()) {
        const auto c = static_cast<unsigned char>(s[pos]);
        if (c == static_cast<unsigned char>(endChar)) {
            return count;
        }
        if (c >= 0x80 || (c == '\\' && (pos + 1 == s.size() || s[pos + 1] != '\\'))) {
            return std::nullopt;
        }
        pos += c == '\\' ? 2 : 1;
        ++count;
    }
    return std::nullopt;
}

// Splits the text into lines (without LF and a CR before it), one at a time.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    bool next(std::string_view& line) {
        if (m_pos >= m_text.size()) {
            return false;
        }
        const std::size_t end = m_text.find('\n', m_pos);
        const std::size_t stop = end == std::string_view::npos ? m_text.size() : end;
        line = m_text.substr(m_pos, stop - m_pos);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        m_pos = stop + 1;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Parses a hex byte list "aa,bb,..." from pos, following continuation lines that
// end in a backslash. Bytes go to out when it is given. False on malformed data.
bool parseHexList(std::string_view line, std::size_t pos, LineReader& lines, std::string* out) {
    for (;;) {
        while (pos < line.size() && isHexDigit(line[pos])) {
            unsigned value = 0;
            while (pos < line.size() && isHexDigit(line[pos])) {
                value = value * 16 + hexValue(line[pos++]);
                if (value > 0xFF) {
                    return false;
                }
            }
            if (out) {
                out->push_back(static_cast<char>(value));
            }
            skipBlanks(line, pos);
            if (pos < line.size() && line[pos] == ',') {
                ++pos;
            }
            skipBlanks(line, pos);
        }
        skipBlanks(line, pos);
        if (pos == line.size()) {
            return true;
        }
        if (line[pos] != '\\' || !lines.next(line)) {
            return false;
        }
        pos = 0;
        skipBlanks(line, pos);
    }
}

bool startsWith(std::string_view s, std::size_t pos, std::string_view prefix) {
    return s.substr(pos, prefix.size()) == prefix;
}

enum class DataKind { Quoted, Hex, Other };

struct ValueType {
    DataKind kind = DataKind::Other;
    bool isString = false; // REG_SZ
};

// Reads the type prefix of the data at pos, as Wine writes it, and moves pos past it.
std::optional<ValueType> parseType(std::string_view s, std::size_t& pos) {
    struct Prefix {
        std::string_view text;
        DataKind kind;
        bool isString;
    };
    static constexpr Prefix prefixes[] = {
        {"\"", DataKind::Quoted, true},         {"str:\"", DataKind::Quoted, true},
        {"str(2):\"", DataKind::Quoted, false}, {"str(7):\"", DataKind::Quoted, false},
        {"hex:", DataKind::Hex, false},         {"dword:", DataKind::Other, false},
    };
    for (const Prefix& p : prefixes) {
        if (startsWith(s, pos, p.text)) {
            pos += p.text.size();
            return ValueType{p.kind, p.isString};
        }
    }
    if (!startsWith(s, pos, "hex(")) {
        return std::nullopt;
    }
    pos += 4;
    std::uint64_t type = 0;
    const std::size_t digits = pos;
    while (pos < s.size() && isHexDigit(s[pos])) {
        type = type * 16 + hexValue(s[pos++]);
        if (type > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    if (pos == digits || !startsWith(s, pos, "):")) {
        return std::nullopt;
    }
    pos += 2;
    return ValueType{DataKind::Hex, type == 1};
}

// What one candidate key holds under the wanted name.
struct Found {
    bool present = false;
    bool isString = false; // REG_SZ; any other type gives the default
    std::u16string text;

    void set(bool string, std::u16string data = {}) {
        present = true;
        isString = string;
        text = std::move(data);
    }
};

std::u16string fromUtf16Le(const std::string& bytes) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // An odd last byte is no whole unit and is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return out;
}

std::size_t slot(int section) {
    return static_cast<std::size_t>(section);
}

std::string readRegStringImpl(std::string_view text, std::string_view keyPath,
                              std::string_view valueName, std::string_view defaultText) {
    LineReader lines(text);
    std::string_view line;
    if (!lines.next(line) || line != "WINE REGISTRY Version 2") {
        return std::string(defaultText);
    }

    const std::u32string wantedKey = foldedName(keyPath);
    const std::u32string wantedValue = foldedName(valueName);

    // A 32-bit program on a 64-bit prefix sees Software\X redirected to
    // Software\Wow6432Node\X; the plain key is still tried after it.
    const std::u32string software = U"SOFTWARE\\";
    const std::u32string wow = U"SOFTWARE\\WOW6432NODE";
    std::u32string wowKey;
    if (wantedKey.size() > software.size() &&
        wantedKey.compare(0, software.size(), software) == 0 &&
        !(wantedKey.compare(0, wow.size(), wow) == 0 &&
          (wantedKey.size() == wow.size() || wantedKey[wow.size()] == U'\\'))) {
        wowKey = wow + wantedKey.substr(software.size() - 1);
    }

    bool win64 = false;
    bool seenKey = false;
    // Which candidate the current section is: 0 the plain key, 1 the Wow6432Node one,
    // -1 neither, -2 no valid section yet.
    int section = -2;
    Found found[2];
    std::u16string name;

    while (lines.next(line)) {
        std::size_t pos = 0;
        skipBlanks(line, pos);
        if (pos == line.size()) {
            continue;
        }
        const char first = line[pos];
        if (first == '#') {
            if (!seenKey && line.substr(pos) == "#arch=win64") {
                win64 = true;
            } else if (!seenKey && line.substr(pos) == "#arch=win32") {
                win64 = false;
            }
            continue;
        }
        if (first == '[') {
            seenKey = true;
            ++pos;
            // Upper case keeps the count of characters: a key of another
            // count is none of the two, and needs no decoding.
            if (const auto count = plainCount(line, pos, ']');
                count && *count != wantedKey.size() &&
                (wowKey.empty() || *count != wowKey.size())) {
                section = -1;
                continue;
            }
            name.clear();
            if (!decodeQuoted(line, pos, ']', name)) {
                section = -2;
                continue;
            }
            const std::u32string key = foldedName(name);
            section = key == wantedKey ? 0 : (!wowKey.empty() && key == wowKey ? 1 : -1);
            continue;
        }
        if ((first != '"' && first != '@') || section == -2) {
            continue;
        }

        name.clear();
        if (first == '@') {
            ++pos;
        } else {
            ++pos;
            if (section >= 0 ? !decodeQuoted(line, pos, '"', name) : !skipQuoted(line, pos, '"')) {
                continue;
            }
        }
        skipBlanks(line, pos);
        if (pos == line.size() || line[pos] != '=') {
            continue;
        }
        ++pos;
        skipBlanks(line, pos);
        const std::optional<ValueType> type = parseType(line, pos);
        if (!type) {
            continue;
        }
        const bool wanted = section >= 0 && foldedName(name) == wantedValue;
        if (type->kind == DataKind::Hex) {
            std::string bytes;
            const bool keep = wanted && type->isString;
            if (!parseHexList(line, pos, lines, keep ? &bytes : nullptr)) {
                continue;
            }
            if (wanted) {
                found[slot(section)].set(keep, keep ? fromUtf16Le(bytes) : std::u16string());
            }
            continue;
        }
        if (!wanted) {
            continue;
        }
        if (!type->isString) {
            found[slot(section)].set(false);
            continue;
        }
        std::u16string data;
        if (decodeQuoted(line, pos, '"', data)) {
            found[slot(section)].set(true, std::move(data));
        }
    }

    const Found& chosen = (win64 && found[1].present) ? found[1] : found[0];
    if (!chosen.present || !chosen.isString) {
        return std::string(defaultText);
    }
    std::u16string_view data = chosen.text;
    data = data.substr(0, data.find(u'\0'));
    return toUtf8(data);
}

} // namespace

std::string readRegString(std::string_view registryText, std::string_view keyPath,
                          std::string_view valueName, std::string_view defaultText) {
    return readOrDefault(defaultText, [&] {
        return readRegStringImpl(registryText, keyPath, valueName, defaultText);
    });
}

} // namespace pellor
