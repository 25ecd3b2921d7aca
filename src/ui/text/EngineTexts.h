// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/EngineProgress.h"
#include "core/GameLocation.h"
#include "core/WriteLock.h"

#include <string>
#include <string_view>

// What both front ends say of the engine's work: the window on its buttons
// and in its boxes, pellor-cli on its lines. Plain std::string, since
// pellor-cli has no Qt.
namespace pellor {

// "Creating backup", "Copying files", "Deleting files", "Restoring backup", "Deleting backup".
std::string_view phaseCaption(EnginePhase phase);

// Why a new mod's name that starts with "." is refused (NewFolderResult::HiddenName).
inline constexpr std::string_view HiddenNameRefusal =
    "Invalid name: a name that starts with \".\" hides the mod folder, and Pellor would never "
    "list it.";

// "M is installed into D, not into the game directory in use"; an empty D
// is a game directory an earlier version did not record.
std::string otherGameRefusal(std::string_view mod, std::string_view otherGame);

// Why an operation does not start when the lock is not held: "another Pellor
// is installing 'X' into this game; try again when it has finished", or
// that the lock could not be taken and why. Empty when it is held.
std::string writeLockRefusal(const WriteLock& lock);

// Where the game folder was found: "remembered", "--game", "registry", the
// launcher's name for a launcher's record ("Heroic", "Lutris"), "default folder".
std::string gameSourceText(GameSource source, std::string_view launcher);

} // namespace pellor
