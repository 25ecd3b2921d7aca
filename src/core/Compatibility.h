// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Status.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

class FileSystemService;

// The reason a check that ran out of memory fails with; its message differs.
inline constexpr std::string_view OutOfMemory = "Out of memory";

// What is wrong with the two chosen sides before a check can start.
enum class SelectionProblem {
    NoneChosen,    // both empty
    SameTwice,     // the same side twice
    FirstMissing,  // nothing in the first box
    SecondMissing, // nothing in the second box
};
// Tests the two side texts (empty: nothing chosen) in a fixed order: both
// empty, the same side twice (exact comparison), first empty, second empty.
std::optional<SelectionProblem> checkSelection(std::string_view first, std::string_view second);

// The base folder a side stands for: the game directory for the game side,
// otherwise the folder of the mod named `mod` under the program directory.
std::string sideBase(bool gameSide, std::string_view mod, std::string_view gameDirectory,
                     std::string_view pellorDirectory);

// Relative paths ("odf\ships\fdestroy.odf") of the files directly in the
// known folders of a base folder (every spelling of each), in table order,
// then listing order. The second side of a check leaves out the mod's own
// files: ModInfo.txt in any letter case and any known folder, which install
// never copies, and ModPic.bmp. Both leave out a name that ends in a dot or
// a blank, or one Windows keeps for a device (CON, aux.odf): install copies
// none, and no Windows program opens one as a file. A missing
// base gives no names; a folder that exists but cannot be read is a failure.
Status listSideFiles(const FileSystemService& fs, std::string_view base, bool skipOwnFiles,
                     std::vector<std::string>& files);

// The entries of the first list that the second holds too, compared without
// regard to letter case, in the first list's order and spelling, each game
// file once. Costs one hash look-up per entry of the first
// side; progress(k, n) is called after the k-th of its n entries.
std::vector<std::string>
findConflicts(const std::vector<std::string>& first, const std::vector<std::string>& second,
              const std::function<void(std::size_t, std::size_t)>& progress = {});

// Hooks of a whole check, for a window that shows its progress.
struct CheckHooks {
    // After both sides are listed, with the first side's number of names
    // (hidden ones among them: the check reads attributes only of names on
    // both sides).
    std::function<void(std::size_t)> firstSideListed;
    // Then, before the comparison starts.
    std::function<void()> secondSideListed;
    // After the comparison, for the first side's names up to the k-th of
    // n, a folder at a time.
    std::function<void(std::size_t, std::size_t)> progress;
};

// The whole check of two base folders: lists both sides and compares them.
// Exhausted memory comes back as a failure with the reason OutOfMemory.
Status checkCompatibility(const FileSystemService& fs, std::string_view firstBase,
                          std::string_view secondBase, std::vector<std::string>& conflicts,
                          const CheckHooks& hooks = {});

} // namespace pellor
