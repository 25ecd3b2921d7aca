// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Registry.h"

#include "platform/CaseFold.h"
#include "platform/RegistryDefault.h"
#include "platform/Utf8.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace pellor {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The value of every byte as a hex digit, 16 for a byte that is none: hex
// data is the larger part of a prefix's registry.
constexpr std::array<unsigned char, 256> HexDigits = [] {
    std::array<unsigned char, 256> digits{};
    digits.fill(16);
    for (unsigned i = 0; i < 10; ++i) {
        digits['0' + i] = static_cast<unsigned char>(i);
    }
    for (unsigned i = 0; i < 6; ++i) {
        digits['a' + i] = digits['A' + i] = static_cast<unsigned char>(10 + i);
    }
    return digits;
}();

unsigned hexValue(char c) {
    return HexDigits[static_cast<unsigned char>(c)];
}

bool isHexDigit(char c) {
    return hexValue(c) < 16;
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
// any other text, or one without its end. Every key line of the registry
// comes through here: the end and the backslashes are found with memchr,
// and the bytes looked at a word at a time.
std::optional<std::size_t> plainCount(std::string_view s, std::size_t pos, char endChar) {
    const std::size_t end = s.find(endChar, pos);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view text = s.substr(pos, end - pos);
    // Eight bytes at a time: any byte beyond ASCII has its top bit set.
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) {
        high |= static_cast<unsigned char>(text[i]);
    }
    if ((high & 0x8080808080808080ull) != 0) {
        return std::nullopt;
    }
    std::size_t pairs = 0;
    for (std::size_t b = text.find('\\'); b != std::string_view::npos; b = text.find('\\', b + 2)) {
        if (b + 1 == text.size() || text[b + 1] != '\\') {
            return std::nullopt;
        }
        ++pairs;
    }
    return text.size() - pairs;
}

// How a line of a hex byte list "aa,bb,..." ends: at the line's end, with a
// backslash that carries the list on into the next line, or malformed.
enum class HexEnd { Done, More, Malformed };

// Parses one line of a hex byte list from pos; the bytes go to out when it
// is given.
HexEnd parseHexLine(std::string_view line, std::size_t pos, std::string* out) {
    while (pos < line.size() && isHexDigit(line[pos])) {
        unsigned value = 0;
        while (pos < line.size() && isHexDigit(line[pos])) {
            value = value * 16 + hexValue(line[pos++]);
            if (value > 0xFF) {
                return HexEnd::Malformed;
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
        return HexEnd::Done;
    }
    return line[pos] == '\\' ? HexEnd::More : HexEnd::Malformed;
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

} // namespace

// The value looked for, found line by line: every line of the text goes
// through line() in order, without its LF and a CR before it.
class RegistryValueReader::Scan {
public:
    Scan(std::string_view keyPath, std::string_view valueName)
        : m_wantedKey(foldedName(keyPath)), m_wantedValue(foldedName(valueName)) {
        // A 32-bit program on a 64-bit prefix sees Software\X redirected to
        // Software\Wow6432Node\X; the plain key is still tried after it.
        const std::u32string software = U"SOFTWARE\\";
        const std::u32string wow = U"SOFTWARE\\WOW6432NODE";
        if (m_wantedKey.size() > software.size() &&
            m_wantedKey.compare(0, software.size(), software) == 0 &&
            !(m_wantedKey.compare(0, wow.size(), wow) == 0 &&
              (m_wantedKey.size() == wow.size() || m_wantedKey[wow.size()] == U'\\'))) {
            m_wowKey = wow + m_wantedKey.substr(software.size() - 1);
        }
    }

    // False once the text is known to hold no value: its first line is not
    // the header of Wine's registry.
    bool line(std::string_view line) {
        if (!m_headerRead) {
            m_headerRead = true;
            m_isRegistry = line == "WINE REGISTRY Version 2";
            return m_isRegistry;
        }
        std::size_t pos = 0;
        skipBlanks(line, pos);
        if (m_hex.going) {
            hexLine(line, pos);
            return true;
        }
        if (pos == line.size()) {
            return true;
        }
        const char first = line[pos];
        if (first == '#') {
            if (!m_seenKey && line.substr(pos) == "#arch=win64") {
                m_win64 = true;
            } else if (!m_seenKey && line.substr(pos) == "#arch=win32") {
                m_win64 = false;
            }
        } else if (first == '[') {
            keyLine(line, pos + 1);
        } else if ((first == '"' || first == '@') && m_section != -2) {
            valueLine(line, pos);
        }
        return true;
    }

    std::string value(std::string_view defaultText) const {
        const Found& chosen = (m_win64 && m_found[1].present) ? m_found[1] : m_found[0];
        if (!m_isRegistry || !chosen.present || !chosen.isString) {
            return std::string(defaultText);
        }
        std::u16string_view data = chosen.text;
        data = data.substr(0, data.find(u'\0'));
        return toUtf8(data);
    }

private:
    void keyLine(std::string_view line, std::size_t pos) {
        m_seenKey = true;
        // Upper case keeps the count of characters: a key of another count
        // is none of the two, and needs no decoding.
        if (const auto count = plainCount(line, pos, ']');
            count && *count != m_wantedKey.size() &&
            (m_wowKey.empty() || *count != m_wowKey.size())) {
            m_section = -1;
            return;
        }
        m_name.clear();
        if (!decodeQuoted(line, pos, ']', m_name)) {
            m_section = -2;
            return;
        }
        const std::u32string key = foldedName(m_name);
        m_section = key == m_wantedKey ? 0 : (!m_wowKey.empty() && key == m_wowKey ? 1 : -1);
    }

    void valueLine(std::string_view line, std::size_t pos) {
        m_name.clear();
        if (line[pos++] == '"' && (m_section >= 0 ? !decodeQuoted(line, pos, '"', m_name)
                                                  : !skipQuoted(line, pos, '"'))) {
            return;
        }
        skipBlanks(line, pos);
        if (pos == line.size() || line[pos] != '=') {
            return;
        }
        ++pos;
        skipBlanks(line, pos);
        const std::optional<ValueType> type = parseType(line, pos);
        if (!type) {
            return;
        }
        const bool wanted = m_section >= 0 && foldedName(m_name) == m_wantedValue;
        if (type->kind == DataKind::Hex) {
            // Followed to its end even when nobody wants it: the lines it
            // runs on over are its own, not keys or values.
            m_hex.going = true;
            m_hex.wanted = wanted;
            m_hex.keep = wanted && type->isString;
            m_hex.slot = slot(m_section);
            m_hex.bytes.clear();
            hexLine(line, pos);
            return;
        }
        if (!wanted) {
            return;
        }
        if (!type->isString) {
            m_found[slot(m_section)].set(false);
            return;
        }
        std::u16string data;
        if (decodeQuoted(line, pos, '"', data)) {
            m_found[slot(m_section)].set(true, std::move(data));
        }
    }

    // One line of the hex data under way. A list the text stops in (after a
    // backslash) counts for nothing.
    void hexLine(std::string_view line, std::size_t pos) {
        const HexEnd end = parseHexLine(line, pos, m_hex.keep ? &m_hex.bytes : nullptr);
        if (end == HexEnd::More) {
            return;
        }
        m_hex.going = false;
        if (end == HexEnd::Done && m_hex.wanted) {
            m_found[m_hex.slot].set(m_hex.keep,
                                    m_hex.keep ? fromUtf16Le(m_hex.bytes) : std::u16string());
        }
    }

    struct Hex {
        bool going = false;
        bool wanted = false;
        bool keep = false; // a wanted REG_SZ: its bytes are kept
        std::size_t slot = 0;
        std::string bytes;
    };

    const std::u32string m_wantedKey;
    const std::u32string m_wantedValue;
    std::u32string m_wowKey;
    bool m_headerRead = false;
    bool m_isRegistry = false;
    bool m_win64 = false;
    bool m_seenKey = false;
    // Which candidate the current section is: 0 the plain key, 1 the Wow6432Node one,
    // -1 neither, -2 no valid section yet.
    int m_section = -2;
    Found m_found[2];
    Hex m_hex;
    std::u16string m_name;
};

RegistryValueReader::RegistryValueReader(std::string_view keyPath, std::string_view valueName)
    : m_scan(std::make_unique<Scan>(keyPath, valueName)) {
}

RegistryValueReader::~RegistryValueReader() = default;

// A line cut between two pieces is joined before it goes on; every other
// line goes on from the piece itself.
bool RegistryValueReader::take(std::string_view piece) {
    while (m_going && !piece.empty()) {
        const std::size_t end = piece.find('\n');
        if (end == std::string_view::npos) {
            m_partial.append(piece);
            break;
        }
        if (m_partial.empty()) {
            giveLine(piece.substr(0, end));
        } else {
            m_partial.append(piece.substr(0, end));
            giveLine(m_partial);
            m_partial.clear();
        }
        piece.remove_prefix(end + 1);
    }
    return m_going;
}

std::string RegistryValueReader::value(std::string_view defaultText) {
    if (m_going && !m_partial.empty()) {
        giveLine(m_partial);
    }
    std::string().swap(m_partial);
    return m_scan->value(defaultText);
}

void RegistryValueReader::giveLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    m_going = m_scan->line(line);
}

std::string readRegString(std::string_view registryText, std::string_view keyPath,
                          std::string_view valueName, std::string_view defaultText) {
    return readOrDefault(defaultText, [&] {
        RegistryValueReader reader(keyPath, valueName);
        reader.take(registryText);
        return reader.value(defaultText);
    });
}

} // namespace pellor
