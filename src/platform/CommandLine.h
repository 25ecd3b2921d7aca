// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// A console program's texts in UTF-8, Pellor's own, on both hosts. On Linux
// the arguments come as the bytes the shell passed; on Windows main's argv
// is in the ANSI code page, which holds few names, so they are read from the
// wide command line instead, and the console is told that what the program
// writes is UTF-8.
namespace pellor::host {

// The arguments after the program's name.
std::vector<std::string> programArguments(int argc, char** argv);

// Makes the console show the program's UTF-8 output as text (Windows);
// nothing on Linux, whose terminals take UTF-8 as it is.
void useUtf8Console();

} // namespace pellor::host
