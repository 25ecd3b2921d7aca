// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace pellor {

// What the mod's Backup (in any letter case) is.
enum class BackupKind {
    None,    // there is none
    Pellor,  // made by an install of Pellor: it holds the install record
    Earlier, // made before the ledger, and the game holds the mod's files
    Foreign, // anything else: shipped with the mod, copied, or a file of that name
    // Pellor's, but from an install into another game directory: nothing
    // is done with it until that game is the one in use.
    OtherGame
};
// Where install moves a Backup that Pellor did not make: a free name in the mod folder.
inline constexpr std::string_view SetAsideName = "Backup (not made by Pellor)";

// Hidden names inside the mod folder.
inline constexpr std::string_view AddedListName = ".pellor-added"; // the record, in Backup
inline constexpr std::string_view NewBackupName = ".pellor-Backup-new";
inline constexpr std::string_view OldBackupName = ".pellor-Backup-old";

} // namespace pellor
