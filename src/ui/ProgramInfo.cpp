// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProgramInfo.h"

namespace pellor {

ProgramVersion programVersion() {
    return {PELLOR_VERSION_MAJOR, PELLOR_VERSION_MINOR, PELLOR_VERSION_PATCH};
}

QString versionText(ProgramVersion version) {
    return QStringLiteral("Version %1.%2.%3")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.revision);
}

} // namespace pellor
