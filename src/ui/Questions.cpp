// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Questions.h"

#include "ui/Plural.h"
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
    return QStringLiteral(" It replaces ") + countedNoun(overlap.files, "file", "files") +
           QStringLiteral(" of installed mods (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(").");
}

QString uninstallOverlapSentence(const Overlap& overlap) {
    if (overlap.files == 0) {
        return {};
    }
    // A file a later mod also replaced stays as that mod has it: the
    // uninstall hands it over instead of putting the game's back.
    return QStringLiteral(" For ") + QString::number(overlap.files) +
           QStringLiteral(" of its files, the ") +
           nounFor(overlap.mods.size(), "version", "versions") + QStringLiteral(" of ") +
           joinNames(overlap.mods) + QStringLiteral(" ") +
           nounFor(overlap.mods.size(), "stays.", "stay.");
}

QString forcedDeletionSentence(std::size_t count) {
    if (count == 0) {
        return QStringLiteral("No game file holds this mod's own bytes: nothing will be deleted.");
    }
    return countedNoun(count, "game file holds", "game files hold") +
           QStringLiteral(" this mod's own bytes and will be deleted.");
}

} // namespace pellor
