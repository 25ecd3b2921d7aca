// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Status.h"

#include <string>
#include <string_view>

namespace pellor {

// How a text file a mod author wrote is stored. Old editors wrote the
// Windows code page; today's write UTF-8, some with a byte-order mark, and
// Notepad's "Unicode" is UTF-16 with its mark.
enum class TextEncoding { Cp1252, Utf8, Utf8WithMark, Utf16Le, Utf16Be };

// A byte-order mark says UTF-8 or UTF-16; without one, bytes that are
// valid UTF-8 and hold one above 127 are UTF-8, and all others cp1252 (an
// ASCII file reads the same either way).
TextEncoding detectEncoding(std::string_view bytes);

// The text in UTF-8, without its mark. A byte that starts no UTF-8
// sequence after a UTF-8 mark reads as its cp1252 character; a lone UTF-16
// surrogate, or an odd last byte, as U+FFFD.
std::string decodeText(std::string_view bytes, TextEncoding encoding);

// UTF-8 text as the encoding stores it, its mark first. Fails on text that
// is not valid UTF-8 and, for cp1252, naming a character the code page
// cannot hold in target.
Status encodeText(std::string_view text, TextEncoding encoding, std::string& bytes,
                  std::string_view target);

} // namespace pellor
