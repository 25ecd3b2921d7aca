// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Questions.h"

#include "ui/Strings.h"

#include <QStringList>

namespace pellor {

QString joinNames(const std::vector<std::string>& names) {
    QString out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            out += i + 1 == names.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        }
        out += qs(names[i]);
    }
    return out;
}

QString installOverlapSentence(const Overlap& overlap) {
    if (overlap.files == 0) {
        return {};
    }
    QStringList names;
    for (const std::string& m : overlap.mods) {
        names << qs(m);
    }
    // Joined, not put in with arg(): a name may hold "%1".
    return QStringLiteral(" It replaces ") + QString::number(overlap.files) +
           (overlap.files == 1 ? QStringLiteral(" file") : QStringLiteral(" files")) +
           QStringLiteral(" of installed mods (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(").");
}

QString uninstallOverlapSentence(const Overlap& overlap) {
    if (overlap.files == 0) {
        return {};
    }
    // A file a later mod also replaced stays as that mod has it: the
    // uninstall hands it over instead of putting the game's back.
    const bool several = overlap.mods.size() > 1;
    return QStringLiteral(" For ") + QString::number(overlap.files) +
           QStringLiteral(" of its files, the ") +
           (several ? QStringLiteral("versions of ") : QStringLiteral("version of ")) +
           joinNames(overlap.mods) +
           (several ? QStringLiteral(" stay.") : QStringLiteral(" stays."));
}

QString forcedDeletionSentence(std::size_t count) {
    if (count == 0) {
        return QStringLiteral("No game file holds this mod's own bytes: nothing will be deleted.");
    }
    return count == 1
               ? QStringLiteral("1 game file holds this mod's own bytes and will be deleted.")
               : QStringLiteral("%1 game files hold this mod's own bytes and will be deleted.")
                     .arg(count);
}

} // namespace pellor
