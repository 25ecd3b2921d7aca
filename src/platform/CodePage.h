// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Conversion between UTF-8, Pellor's text, and the 8-bit code pages of the
// game's world: cp1252 (the Windows ANSI code page of the game's text files)
// and cp437 (the DOS code page old zip tools wrote names in). iconv on Linux,
// MultiByteToWideChar and WideCharToMultiByte on Windows.
namespace pellor::host {

enum class CodePage { Windows1252, Dos437 };

class CodePageConverter {
public:
    enum class Direction { ToUtf8, FromUtf8 };

    CodePageConverter(CodePage page, Direction direction);
    ~CodePageConverter();
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;

    // False when the host has no converter for the code page.
    bool ok() const;

    // Converts as much of input as it can, appending to out; input keeps
    // what is left, starting at the character that stopped it. 0 when all
    // is done, else EILSEQ: a byte the code page leaves undefined, text that
    // is not UTF-8, or a character the code page has no byte for (never a
    // look-alike put in its place).
    int convert(std::string_view& input, std::string& out);

private:
    // What Windows converts by on each call; iconv keeps it in its state.
    [[maybe_unused]] CodePage m_page;
    [[maybe_unused]] Direction m_direction;
    void* m_state = nullptr;
};

// For its lifetime the calling thread's locale is UTF-8, so that a library
// that converts names through the locale (libarchive on Linux) gives them as
// UTF-8 whatever the program's own locale is. On Windows libarchive converts
// through the system's code pages and its own wide names: nothing to do.
class Utf8Locale {
public:
    Utf8Locale();
    ~Utf8Locale();
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    void* m_locale = nullptr;
    void* m_previous = nullptr;
};

} // namespace pellor::host
