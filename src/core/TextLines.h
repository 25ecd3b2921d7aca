// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace pellor {

// Walks the lines of a text file's bytes without copying them. A line ends at
// CR LF, at a lone CR, and at a lone LF (files written on Linux end their
// lines with LF alone). The end of the bytes ends the last line; an end right
// after a line break adds no empty line.
class TextLines {
public:
    explicit TextLines(std::string_view bytes) : m_rest(bytes) {}

    bool next(std::string_view& line) {
        if (m_rest.empty()) {
            return false;
        }
        const std::size_t end = m_rest.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            line = m_rest;
            m_rest = {};
            return true;
        }
        line = m_rest.substr(0, end);
        std::size_t skip = 1;
        if (m_rest[end] == '\r' && end + 1 < m_rest.size() && m_rest[end + 1] == '\n') {
            skip = 2;
        }
        m_rest.remove_prefix(end + skip);
        return true;
    }

private:
    std::string_view m_rest;
};

} // namespace pellor
