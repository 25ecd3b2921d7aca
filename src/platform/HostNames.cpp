// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HostNames.h"

#include "platform/CodePage.h"
#include "platform/Utf8.h"

#include <cstdio>

namespace pellor {

namespace {

bool isUndefinedCp1252(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// Appends the cp1252 reading of bytes without undefined ones.
void appendCp1252(std::string& out, std::string_view bytes) {
    host::CodePageConverter converter(host::CodePage::Windows1252,
                                      host::CodePageConverter::Direction::ToUtf8);
    (void)converter.convert(bytes, out);
    // Without the converter: 0xA0 and above are the same code points.
    for (const char ch : bytes) {
        appendUtf8(out, static_cast<unsigned char>(ch));
    }
}

bool equalsAscii(std::string_view a, std::string_view upper) {
    if (a.size() != upper.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        if (c != upper[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (decodeUtf8(bytes, pos, InvalidUtf8::Stop) == NotUtf8) {
            return false;
        }
    }
    return true;
}

std::string windowsName(std::string_view hostName) {
    if (isUtf8(hostName)) {
        return std::string(hostName);
    }
    std::string out;
    out.reserve(hostName.size() + hostName.size() / 2);
    while (!hostName.empty()) {
        std::size_t run = 0;
        while (run < hostName.size() &&
               !isUndefinedCp1252(static_cast<unsigned char>(hostName[run]))) {
            ++run;
        }
        appendCp1252(out, hostName.substr(0, run));
        hostName.remove_prefix(run);
        if (!hostName.empty()) {
            appendUtf8(out, static_cast<unsigned char>(hostName[0]));
            hostName.remove_prefix(1);
        }
    }
    return out;
}

std::string nameProblem(std::string_view name) {
    if (name.empty()) {
        return "the name is empty";
    }
    if (name == "." || name == "..") {
        return "\"" + std::string(name) + "\" names a folder, not an entry";
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(c));
            return std::string("Windows does not allow the control character ") + code +
                   " in a name";
        }
        if (std::string_view("\\/<>:\"|?*").find(c) != std::string_view::npos) {
            return std::string("Windows does not allow \"") + c + "\" in a name";
        }
    }
    return {};
}

bool endsInDotOrBlank(std::string_view name) {
    return !name.empty() && (name.back() == '.' || name.back() == ' ');
}

bool isReservedName(std::string_view name) {
    if (name.empty() || endsInDotOrBlank(name)) {
        return true;
    }
    // "CON.txt" is the device as much as "CON" is; "CON .txt" too.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
    }
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
        if (equalsAscii(stem, device)) {
            return true;
        }
    }
    if (stem.size() == 4 &&
        (equalsAscii(stem.substr(0, 3), "COM") || equalsAscii(stem.substr(0, 3), "LPT"))) {
        return stem[3] >= '1' && stem[3] <= '9';
    }
    return false;
}

} // namespace pellor
