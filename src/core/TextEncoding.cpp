// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TextEncoding.h"

#include "core/Cp1252.h"
#include "platform/Utf8.h"

#include <cstdio>

namespace pellor {
namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeMark = "\xFF\xFE";
constexpr std::string_view Utf16BeMark = "\xFE\xFF";

// Valid UTF-8 with at least one byte above 127. ASCII runs are skipped
// byte by byte without decoding: a file is mostly ASCII.
bool isUtf8BeyondAscii(std::string_view bytes) {
    bool beyond = false;
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        if (decodeUtf8(bytes, pos, InvalidUtf8::Stop) == NotUtf8) {
            return false;
        }
        beyond = true;
    }
    return beyond;
}

std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? char32_t{0xFFFD} : u);
    }
    if (i < bytes.size()) {
        appendUtf8(out, 0xFFFD);
    }
    return out;
}

// UTF-8 where it is; each byte that starts no sequence as cp1252, a run of
// them converted at once.
std::string decodeUtf8Leniently(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t stray = 0; // the start of the run of stray bytes before pos
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        if (decodeUtf8(bytes, pos, InvalidUtf8::Stop) == NotUtf8) {
            ++pos;
            continue;
        }
        if (stray < start) {
            out += cp1252ToUtf8(bytes.substr(stray, start - stray));
        }
        out.append(bytes.substr(start, pos - start));
        stray = pos;
    }
    if (stray < bytes.size()) {
        out += cp1252ToUtf8(bytes.substr(stray));
    }
    return out;
}

Status notUtf8(std::string_view text, std::size_t pos) {
    char detail[32];
    std::snprintf(detail, sizeof detail, "byte 0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(text[pos])));
    return Status::failure(std::string("the text is not valid UTF-8 (") + detail + ").");
}

} // namespace

TextEncoding detectEncoding(std::string_view bytes) {
    if (bytes.starts_with(Utf8Mark)) {
        return TextEncoding::Utf8WithMark;
    }
    if (bytes.starts_with(Utf16LeMark)) {
        return TextEncoding::Utf16Le;
    }
    if (bytes.starts_with(Utf16BeMark)) {
        return TextEncoding::Utf16Be;
    }
    return isUtf8BeyondAscii(bytes) ? TextEncoding::Utf8 : TextEncoding::Cp1252;
}

std::string decodeText(std::string_view bytes, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Cp1252:
        return cp1252ToUtf8(bytes);
    case TextEncoding::Utf8:
        return decodeUtf8Leniently(bytes);
    case TextEncoding::Utf8WithMark:
        return decodeUtf8Leniently(bytes.substr(bytes.starts_with(Utf8Mark) ? 3 : 0));
    case TextEncoding::Utf16Le:
        return decodeUtf16(bytes.substr(bytes.starts_with(Utf16LeMark) ? 2 : 0), false);
    case TextEncoding::Utf16Be:
        return decodeUtf16(bytes.substr(bytes.starts_with(Utf16BeMark) ? 2 : 0), true);
    }
    return {};
}

Status encodeText(std::string_view text, TextEncoding encoding, std::string& bytes,
                  std::string_view target) {
    if (encoding == TextEncoding::Cp1252) {
        return utf8ToCp1252(text, bytes, target);
    }
    std::string out;
    std::u16string units;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = decodeUtf8(text, pos, InvalidUtf8::Stop);
        if (c == NotUtf8) {
            return notUtf8(text, start);
        }
        if (encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be) {
            appendUtf16(units, c);
        }
    }
    switch (encoding) {
    case TextEncoding::Utf8WithMark:
        out = Utf8Mark;
        [[fallthrough]];
    case TextEncoding::Utf8:
        out += text;
        break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        out = encoding == TextEncoding::Utf16Le ? Utf16LeMark : Utf16BeMark;
        out.reserve(2 + 2 * units.size());
        for (const char16_t u : units) {
            const char high = static_cast<char>(u >> 8);
            const char low = static_cast<char>(u & 0xFF);
            out += encoding == TextEncoding::Utf16Le ? low : high;
            out += encoding == TextEncoding::Utf16Le ? high : low;
        }
        break;
    case TextEncoding::Cp1252:
        break;
    }
    bytes = std::move(out);
    return Status::success();
}

} // namespace pellor
