// SPDX-License-Identifier: GPL-3.0-or-later
// The code pages through Windows' own tables: MultiByteToWideChar refusing
// undefined bytes (MB_ERR_INVALID_CHARS), WideCharToMultiByte refusing a
// character without a byte of its own (WC_NO_BEST_FIT_CHARS and the default
// character's flag), as iconv refuses them on Linux.
#include "platform/CodePage.h"

#include "platform/Utf8.h"
#include "platform/win32/Win32Files.h"

#include <cerrno>
#include <windows.h>

namespace pellor::host {

namespace {

UINT windowsCodePage(CodePage page) {
    return page == CodePage::Dos437 ? 437u : 1252u;
}

// The five bytes cp1252 leaves undefined: Windows' table gives them the C1
// controls of the same value, iconv refuses them, and so does this layer
// (the callers that want them read them themselves).
bool undefinedIn1252(UINT codePage, char32_t c) {
    return codePage == 1252 && (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D);
}

// One character's bytes in the code page, or false when it has none.
bool encodeOne(UINT codePage, char32_t c, std::string& out) {
    if (undefinedIn1252(codePage, c)) {
        return false;
    }
    wchar_t wide[2];
    int units = 1;
    if (c >= 0x10000) {
        const char32_t v = c - 0x10000;
        wide[0] = static_cast<wchar_t>(0xD800 + (v >> 10));
        wide[1] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
        units = 2;
    } else {
        wide[0] = static_cast<wchar_t>(c);
    }
    char bytes[8];
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, units, bytes,
                                      sizeof bytes, nullptr, &usedDefault);
    if (n <= 0 || usedDefault) {
        return false;
    }
    out.append(bytes, static_cast<std::size_t>(n));
    return true;
}

// One byte's character, or false when the code page leaves it undefined.
bool decodeOne(UINT codePage, char byte, std::string& out) {
    if (undefinedIn1252(codePage, static_cast<unsigned char>(byte))) {
        return false;
    }
    wchar_t wide[2];
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2);
    if (n <= 0) {
        return false;
    }
    out += win32::toUtf8(std::wstring_view(wide, static_cast<std::size_t>(n)));
    return true;
}

} // namespace

CodePageConverter::CodePageConverter(CodePage page, Direction direction)
    : m_page(page), m_direction(direction) {
    CPINFO info{};
    if (GetCPInfo(windowsCodePage(page), &info)) {
        m_state = this; // the tables are the system's; nothing to hold
    }
}

CodePageConverter::~CodePageConverter() = default;

bool CodePageConverter::ok() const {
    return m_state != nullptr;
}

int CodePageConverter::convert(std::string_view& input, std::string& out) {
    if (!ok()) {
        return EILSEQ;
    }
    const UINT codePage = windowsCodePage(m_page);
    while (!input.empty()) {
        // ASCII is itself in both code pages.
        std::size_t ascii = 0;
        while (ascii < input.size() && static_cast<unsigned char>(input[ascii]) < 0x80) {
            ++ascii;
        }
        out.append(input.substr(0, ascii));
        input.remove_prefix(ascii);
        if (input.empty()) {
            break;
        }
        if (m_direction == Direction::ToUtf8) {
            if (!decodeOne(codePage, input[0], out)) {
                return EILSEQ;
            }
            input.remove_prefix(1);
            continue;
        }
        std::size_t length = 0;
        const char32_t c = decodeUtf8(input, length, InvalidUtf8::Stop);
        if (c == NotUtf8 || !encodeOne(codePage, c, out)) {
            return EILSEQ;
        }
        input.remove_prefix(length);
    }
    return 0;
}

Utf8Locale::Utf8Locale() = default;
Utf8Locale::~Utf8Locale() = default;

} // namespace pellor::host
