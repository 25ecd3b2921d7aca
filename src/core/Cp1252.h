// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Status.h"

#include <string>
#include <string_view>

namespace pellor {

// Text files the game and mod authors write are 8-bit text in the Windows
// ANSI code page; Pellor works in UTF-8. These convert at that edge.

// Every byte has a character: the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) read as the C1 controls of the same value,
// as Windows itself reads them.
std::string cp1252ToUtf8(std::string_view bytes);

// Fails, naming the character ("the character 'ā' (U+0101) cannot be stored
// in <target>"), when the code page has no byte for it, and fails on text that
// is not valid UTF-8. The five C1 controls go back to their bytes.
Status utf8ToCp1252(std::string_view text, std::string& bytes,
                    std::string_view target = "the Windows code page 1252");

} // namespace pellor
