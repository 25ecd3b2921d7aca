// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Letter case as Wine ignores it, from Wine's own case tables
// (WineCaseTable.inc, made by tools/wine-case-tables): one UTF-16 unit at a
// time, each unit with at most one other case, no title case and no special
// folds, nothing beyond U+FFFF. The same on every machine, whatever the locale.
namespace pellor {

// The code points of a UTF-8 text, each folded to one letter case. A byte
// that is not valid UTF-8 stands for itself (as U+DC80..U+DCFF), so names
// with stray bytes still compare exactly.
std::u32string foldCase(std::string_view utf8);

// The same fold as a UTF-8 text, for keys of maps and sets: two names get
// one key exactly when equalsIgnoringCase holds for them.
std::string foldedKey(std::string_view utf8);

bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Wine's directory order (FindFirstFile's): the upper case of the names
// compared in UTF-16 code units, then, between names of one upper case, the
// names' own units ("A" before "a").
bool lessAsWineSorts(std::string_view a, std::string_view b);

// What lessAsWineSorts compares first, for sorting many names: the upper case
// of each UTF-16 unit (a stray byte as its escape, as foldCase has it).
std::u16string wineSortKey(std::string_view utf8);

// "*" any run, "?" one UTF-16 unit (as in Wine: a character beyond U+FFFF
// takes "??"), letter case ignored; a trailing ".*" also matches a name
// without that dot, so "*.*" matches every name.
bool matchesPattern(std::string_view pattern, std::string_view name);

// UTF-16 code units of a UTF-8 text (what Wine hashes for short names);
// invalid bytes become U+FFFD.
std::u16string toUtf16(std::string_view utf8);

// One UTF-16 unit in lower or upper case as Wine has it (CharLowerW,
// RtlUpcaseUnicodeChar); a code point beyond U+FFFF stays as it is.
char32_t toLowerChar(char32_t c);
char32_t toUpperChar(char32_t c);

// The fold foldCase applies to each code point: lower case of the upper case.
// Two units fold alike exactly when Wine gives them one upper case ("K" and
// the Kelvin sign do not).
char32_t foldChar(char32_t c);

} // namespace pellor
