// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Cp1252.h"

#include "platform/CodePage.h"
#include "platform/Utf8.h"

#include <cstdio>

namespace pellor {
namespace {

using host::CodePage;
using host::CodePageConverter;

// The code page's undefined bytes, which Windows maps to U+0081 and so on.
bool isUndefinedByte(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// U+0081 and the other four in UTF-8: C2 and the byte itself.
bool startsWithUndefinedControl(std::string_view text) {
    return text.size() >= 2 && text[0] == '\xC2' &&
           isUndefinedByte(static_cast<unsigned char>(text[1]));
}

std::string describe(std::string_view sequence, char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    // Control characters would show as nothing or break the message.
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    if (control) {
        return std::string("the character ") + code;
    }
    return "the character '" + std::string(sequence) + "' (" + code + ")";
}

} // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    CodePageConverter converter(CodePage::Windows1252, CodePageConverter::Direction::ToUtf8);
    while (!bytes.empty()) {
        std::size_t run = 0;
        while (run < bytes.size() && !isUndefinedByte(static_cast<unsigned char>(bytes[run]))) {
            ++run;
        }
        std::string_view part = bytes.substr(0, run);
        if (converter.ok()) {
            // Every byte of the run is defined, so this cannot stop early.
            (void)converter.convert(part, out);
        }
        // Without the converter (no iconv module on Linux): bytes below 0x80 are ASCII
        // and 0xA0 and above the same code points; keep the rest readable.
        for (const char ch : part) {
            appendUtf8(out, static_cast<unsigned char>(ch));
        }
        bytes.remove_prefix(run);
        if (!bytes.empty()) {
            appendUtf8(out, static_cast<unsigned char>(bytes[0]));
            bytes.remove_prefix(1);
        }
    }
    return out;
}

Status utf8ToCp1252(std::string_view text, std::string& bytes, std::string_view target) {
    std::string out;
    out.reserve(text.size());
    CodePageConverter converter(CodePage::Windows1252, CodePageConverter::Direction::FromUtf8);
    if (!converter.ok()) {
        return Status::failure("the text cannot be converted to the Windows code page 1252: "
                               "the converter is not available.");
    }
    // The five C1 controls go back to their bytes here, between the runs
    // that the converter converts: iconv has no byte for them, and stopping
    // it at each one costs some 20 microseconds (seconds for a long text of
    // them).
    while (!text.empty()) {
        std::size_t run = 0;
        while (run < text.size() && !startsWithUndefinedControl(text.substr(run))) {
            ++run;
        }
        std::string_view part = text.substr(0, run);
        if (converter.convert(part, out) != 0) {
            // part now starts at the character the converter stopped on.
            std::size_t length = 0;
            const char32_t c = decodeUtf8(part, length, InvalidUtf8::Stop);
            if (c == NotUtf8) {
                char detail[32];
                std::snprintf(detail, sizeof detail, "byte 0x%02X",
                              static_cast<unsigned>(static_cast<unsigned char>(part[0])));
                return Status::failure(std::string("the text is not valid UTF-8 (") + detail +
                                       ").");
            }
            return Status::failure(describe(part.substr(0, length), c) + " cannot be stored in " +
                                   std::string(target));
        }
        text.remove_prefix(run);
        if (!text.empty()) {
            out += text[1];
            text.remove_prefix(2);
        }
    }
    bytes = std::move(out);
    return Status::success();
}

} // namespace pellor
