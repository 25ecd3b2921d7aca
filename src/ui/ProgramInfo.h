// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace pellor {

// What the help windows say about the program itself.
inline constexpr const char* ApplicationTitle = "Pellor";

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// The version this build carries (the project version of the build).
ProgramVersion programVersion();
// "Version " and the three numbers in plain decimal: "Version 0.6.3".
QString versionText(ProgramVersion version = programVersion());

} // namespace pellor
