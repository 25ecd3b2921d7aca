// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Overlaps.h"

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

// The sentences the main window's questions are built of, with their plurals
// in one place; core gives the counts and names they tell.
namespace pellor {

// The mods as a sentence lists them: "A", "A and B", "A, B and C".
QString joinNames(const std::vector<std::string>& names);
// " It replaces 12 files of installed mods (A, B)." after the install
// question; empty when it replaces none.
QString installOverlapSentence(const Overlap& overlap);
// " For 3 of its files, the version of A stays." after the uninstall
// question; empty when no later mod covers any.
QString uninstallOverlapSentence(const Overlap& overlap);
// How many files the uninstall of a mod that is not installed deletes:
// "1 game file holds this mod's own bytes and will be deleted."
QString forcedDeletionSentence(std::size_t count);

} // namespace pellor
