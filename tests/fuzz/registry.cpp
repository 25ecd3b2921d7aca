// SPDX-License-Identifier: GPL-3.0-or-later
// The system.reg reader. Input: the key path, LF, the value name, LF, then
// the rest. The rest is read as a registry text: the result is UTF-8 without
// NUL, and neither CR LF line ends, the letter case of the names asked for
// nor the text coming in pieces change it. The rest is also stored as the value's data in a registry that
// this target writes the way Wine writes one, and must be read back.
#include "platform/Registry.h"

#include "FuzzCheck.h"
#include "platform/CaseFold.h"

#include <cstdio>
#include <string>

using namespace pellor;

namespace {

std::string asciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A name or a text as Wine quotes it: controls by their letter where they
// have one, else (and everything past ASCII) as \x and hex, four digits when
// a hex digit follows; the backslash and the two delimiters escaped.
std::string wineQuoted(std::string_view utf8, char open, char close) {
    static constexpr char Letters[] = ".......abtnvfr.............e....";
    const std::u16string units = toUtf16(utf8);
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c < 32 && Letters[c] != '.') {
            out += '\\';
            out += Letters[c];
        } else if (c < 32 || c > 127) {
            const bool hexNext = i + 1 < units.size() && isHexDigit(units[i + 1]);
            char escape[8];
            std::snprintf(escape, sizeof escape, hexNext ? "\\x%04x" : "\\x%x",
                          static_cast<unsigned>(c));
            out += escape;
        } else {
            if (c == u'\\' || c == static_cast<char16_t>(open) ||
                c == static_cast<char16_t>(close)) {
                out += '\\';
            }
            out += static_cast<char>(c);
        }
    }
    return out;
}

// What the reader gives for the data: invalid bytes as U+FFFD, cut at NUL.
std::string expectedData(std::string_view utf8) {
    std::string out;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = decodeUtf8(utf8, pos, InvalidUtf8::Replace);
        if (c == 0) {
            break;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [key, rest] = fuzz::splitAt(fuzz::asText(data, size), '\n');
    const auto [value, text] = fuzz::splitAt(rest, '\n');
    constexpr std::string_view Default = "(default)";

    const std::string result = readRegString(text, key, value, Default);
    FUZZ_CHECK(fuzz::isUtf8(result));
    FUZZ_CHECK(result.find('\0') == std::string::npos);
    FUZZ_CHECK(readRegString(text, asciiUpper(key), asciiUpper(value), Default) == result);
    if (text.find('\r') == std::string_view::npos) {
        FUZZ_CHECK(readRegString(fuzz::withCrLf(text), key, value, Default) == result);
    }
    // In pieces, as the file is read, cut anywhere: the same.
    RegistryValueReader pieces(key, value);
    const std::size_t piece = 1 + size % 13;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        pieces.take(text.substr(at, piece));
    }
    FUZZ_CHECK(pieces.value(Default) == result);

    std::string written = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                          "#arch=win32\n\n[";
    written += wineQuoted(key, '[', ']');
    written += "] 1700000000\n#time=1da0000000000000\n";
    written += value.empty() ? "@" : "\"" + wineQuoted(value, '"', '"') + "\"";
    const std::string head = written;
    written += "=\"" + wineQuoted(text, '"', '"') + "\"\n";
    FUZZ_CHECK(readRegString(written, key, value, Default) == expectedData(text));

    // The same data as hex(1): UTF-16LE bytes, lines continued with "\".
    std::string hex = head + "=hex(1):";
    std::size_t column = hex.size() - hex.rfind('\n');
    for (const char16_t unit : toUtf16(text)) {
        for (const unsigned byte : {unit & 0xFFu, unsigned{unit} >> 8}) {
            char digits[4];
            std::snprintf(digits, sizeof digits, "%02x,", byte);
            hex += digits;
            column += 3;
            if (column > 76) {
                hex += "\\\n  ";
                column = 2;
            }
        }
    }
    hex += "00,00\n";
    FUZZ_CHECK(readRegString(hex, key, value, Default) == expectedData(text));
    return 0;
}
