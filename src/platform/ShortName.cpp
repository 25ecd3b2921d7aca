// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ShortName.h"

#include "platform/CaseFold.h"

#include <algorithm>

namespace pellor {

namespace {

constexpr std::u16string_view InvalidDosChars = u"*?<>|\"+=,;[] ";

bool isInvalidDosChar(char16_t c) {
    return c > 0x7F || InvalidDosChars.find(c) != std::u16string_view::npos || c == u'~' ||
           c == u'.';
}

bool isLegal83(std::u16string_view name) {
    if (name.size() > 12) {
        return false;
    }
    if (!name.empty() && name[0] == u'.') {
        return name == u"." || name == u"..";
    }
    std::size_t dot = std::u16string_view::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c > 0x7F || InvalidDosChars.find(c) != std::u16string_view::npos || c == u':' ||
            c == u'/' || c == u'\\') {
            return false;
        }
        if (c == u'.') {
            if (dot != std::u16string_view::npos) {
                return false;
            }
            dot = i;
        }
    }
    if (dot == std::u16string_view::npos) {
        return name.size() <= 8;
    }
    const std::size_t extension = name.size() - dot - 1;
    return dot <= 8 && extension >= 1 && extension <= 3;
}

char mapped(char16_t c) {
    if (isInvalidDosChar(c)) {
        return '_';
    }
    const char a = static_cast<char>(c);
    return (a >= 'a' && a <= 'z') ? static_cast<char>(a - 0x20) : a;
}

} // namespace

bool isLegalShortName(std::string_view component) {
    return isLegal83(toUtf16(component));
}

std::string wineShortName(std::string_view component) {
    const std::u16string name = toUtf16(component);
    if (name.empty() || isLegal83(name)) {
        return std::string(component);
    }

    // Kept to 16 bits at every step, as Wine's unsigned short is.
    unsigned hash = 0xBEEF;
    auto lower = [&](std::size_t i) {
        return static_cast<unsigned>(toLowerChar(name[i])) & 0xFFFFu;
    };
    auto mix = [&](unsigned value) {
        hash = ((hash << 3) ^ (hash >> 5) ^ value) & 0xFFFFu;
    };
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        mix(lower(i) ^ (lower(i + 1) << 8));
    }
    mix(lower(name.size() - 1));

    // The extension starts at the last dot after the first character and
    // before the last one; the base is the first four characters before it,
    // dots included, each as "_".
    std::size_t ext = std::u16string::npos;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        if (name[i] == u'.') {
            ext = i;
        }
    }

    static constexpr char HashChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    std::string out;
    const std::size_t baseEnd =
        std::min(ext == std::u16string::npos ? name.size() : ext, std::size_t{4});
    for (std::size_t i = 0; i < baseEnd; ++i) {
        out += mapped(name[i]);
    }
    out.resize(5, '~');
    out += HashChars[(hash >> 10) & 31];
    out += HashChars[(hash >> 5) & 31];
    out += HashChars[hash & 31];
    if (ext != std::u16string::npos) {
        out += '.';
        for (std::size_t i = ext + 1; i < name.size() && i <= ext + 3; ++i) {
            out += mapped(name[i]);
        }
    }
    return out;
}

} // namespace pellor
