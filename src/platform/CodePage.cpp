// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <locale.h>

namespace pellor::host {

namespace {

const char* iconvName(CodePage page) {
    return page == CodePage::Dos437 ? "CP437" : "CP1252";
}

iconv_t descriptor(void* state) {
    return static_cast<iconv_t>(state);
}

} // namespace

CodePageConverter::CodePageConverter(CodePage page, Direction direction)
    : m_page(page), m_direction(direction) {
    const iconv_t cd = direction == Direction::ToUtf8 ? iconv_open("UTF-8", iconvName(page))
                                                      : iconv_open(iconvName(page), "UTF-8");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        m_state = cd;
    }
}

CodePageConverter::~CodePageConverter() {
    if (ok()) {
        iconv_close(descriptor(m_state));
    }
}

bool CodePageConverter::ok() const {
    return m_state != nullptr;
}

int CodePageConverter::convert(std::string_view& input, std::string& out) {
    if (!ok()) {
        return EILSEQ;
    }
    char buffer[16384];
    // iconv's interface takes non-const input even though it only reads it.
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    int error = 0;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(descriptor(m_state), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An incomplete sequence at the end is as unreadable as a wrong one.
            error = EILSEQ;
            break;
        }
    }
    input = std::string_view(in, inLeft);
    return error;
}

Utf8Locale::Utf8Locale() {
    const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 != static_cast<locale_t>(nullptr)) {
        m_locale = utf8;
        m_previous = uselocale(utf8);
    }
}

Utf8Locale::~Utf8Locale() {
    if (m_locale != nullptr) {
        uselocale(static_cast<locale_t>(m_previous));
        freelocale(static_cast<locale_t>(m_locale));
    }
}

} // namespace pellor::host
