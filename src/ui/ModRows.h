// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

#include <optional>

namespace pellor {

// What a list of mods shows while it holds none.
QString noModsFoundText();

// The mark of an installed mod in the main list, and the blank of the same
// size the other rows carry, so that every name starts at one place.
QIcon installedMark();
QIcon noMark();

// A mod's tooltip: its whole name (the list cuts a long one off), then
// whether and where it is installed and how its files lie under the later
// installs'. onTop and covered count only for an installed mod.
QString modToolTip(const QString& name, int installOrder, const std::optional<QString>& otherGame,
                   int onTop, int covered);

// A mod installed into another game, as the installed mods list names it,
// and its tooltip: where, in full.
QString otherGameRowText(const QString& name);
QString otherGameToolTip(const QString& where);

} // namespace pellor
