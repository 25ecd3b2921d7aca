// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// What a host file name is to Windows. On Linux a name is any bytes but "/"
// and NUL; Windows holds fewer, and shows every name as text. Zip files made
// on Windows leave names in the ANSI code page, which are no UTF-8.
namespace pellor {

bool isUtf8(std::string_view bytes);

// The Windows text of a host name: the name itself when it is UTF-8, else its
// bytes read as cp1252, the game's own code page (the five bytes cp1252 leaves
// undefined read as the C1 controls of the same value). Always valid UTF-8,
// and two different non-UTF-8 names never give the same text.
std::string windowsName(std::string_view hostName);

// Why Windows could not hold this as one name ("\" and the other characters
// Windows forbids in names, control characters, "." and ".."), or the empty
// text when it could. A name that holds a separator would make a path of its
// own once it is joined into a path text.
std::string nameProblem(std::string_view name);

// Whether a name ends in a dot or a blank, which Win32 drops from the end of
// a path: to every Windows program such a name stands for the name without
// them. Listings show it as it is stored, but no program opens it.
bool endsInDotOrBlank(std::string_view name);

// A name Windows refuses for a new file or folder, although it could be
// listed: a reserved device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to
// LPT9, with or without an extension, in any letter case) or a name ending
// in a dot or a space.
bool isReservedName(std::string_view name);

} // namespace pellor
