// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Compatibility.h"

#include <string>
#include <string_view>

// The compatibility check's words, as the checker window and pellor-cli
// check both say them.
namespace pellor {

// The game directory's row in the checker's lists, which pellor-cli takes
// for the game side too.
inline constexpr std::string_view GameSide = "(Armada II Directory)";
// What the result says when the two sides share no file.
inline constexpr std::string_view ModsAreCompatible = "(Mods are compatable)";

// "Please select two mods." and the rest; the title is the message box's.
std::string_view selectionProblemText(SelectionProblem problem);
std::string_view selectionProblemTitle(SelectionProblem problem);

// The message for a check that failed with this reason ("Error: ....").
std::string checkFailureMessage(std::string_view reason);

} // namespace pellor
