// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text/CheckTexts.h"

namespace pellor {

// Turns the outcomes of a compatibility check into words for the user. A selection that cannot be
// checked gets a text and a title from two parallel switches over the same enum, while a check
// that started and failed gets its reason wrapped into one sentence. The views returned refer to
// string literals, so they stay valid for the whole run.
std::string_view selectionProblemText(SelectionProblem problem) {
    switch (problem) {
    case SelectionProblem::NoneChosen:
        return "Please select two mods.";
    case SelectionProblem::SameTwice:
        return "Please select two different mods.";
    case SelectionProblem::FirstMissing:
        return "Please select a mod in the first box.";
    case SelectionProblem::SecondMissing:
        return "Please select a mod in the second box.";
    }
    return {};
}

// Both missing-box cases share one title, since the text already says which box is meant.
std::string_view selectionProblemTitle(SelectionProblem problem) {
    switch (problem) {
    case SelectionProblem::NoneChosen:
        return "Select two mods";
    case SelectionProblem::SameTwice:
        return "Same mod";
    case SelectionProblem::FirstMissing:
    case SelectionProblem::SecondMissing:
        return "Select a mod";
    }
    return {};
}

// The reason must come without a final period, as one is added here: "disk full" becomes "Error:
// disk full.".
std::string checkFailureMessage(std::string_view reason) {
    if (reason == OutOfMemory) {
        return "Error: " + std::string(reason) +
               ". Please select two smaller mods or put the larger mod in the second box.";
    }
    return "Error: " + std::string(reason) + ".";
}

} // namespace pellor
