// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Letter case as Wine ignores it: Unicode-aware, the same on every machine
// (a fixed C.UTF-8 locale object, never the process's global locale).
namespace pellor {

// The code points of a UTF-8 text, each folded to one letter case. A byte
// that is not valid UTF-8 stands for itself (as U+DC80..U+DCFF), so names
// with stray bytes still compare exactly.
std::u32string foldCase(std::string_view utf8);

// The same fold as a UTF-8 text, for keys of maps and sets: two names get
// one key exactly when equalsIgnoringCase holds for them.
std::string foldedKey(std::string_view utf8);

bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Wine's directory order: without regard to letter case, then byte-wise.
bool lessAsWineSorts(std::string_view a, std::string_view b);

// "*" any run, "?" one character, letter case ignored; a trailing ".*" also
// matches a name without that dot, so "*.*" matches every name.
bool matchesPattern(std::string_view pattern, std::string_view name);

// UTF-16 code units of a UTF-8 text (what Wine hashes for short names);
// invalid bytes become U+FFFD.
std::u16string toUtf16(std::string_view utf8);

// One UTF-16 unit or code point in lower or upper case (Unicode, via the
// fixed locale).
char32_t toLowerChar(char32_t c);
char32_t toUpperChar(char32_t c);

// The fold foldCase applies to each code point: lower case of the upper case,
// so that letters with one upper form (such as "K" and the Kelvin sign) match.
char32_t foldChar(char32_t c);

} // namespace pellor
