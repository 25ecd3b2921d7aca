// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pellor {

// What a rescan of the mod library does besides reading it again.
struct RescanOptions {
    bool showProgress = true;     // the progress bar while the game files are counted
    bool showBusy = true;         // controls disabled, wait cursor, button captions
    bool recountGameFiles = true; // count the files of the game folders again

    // Behind the scenes: the list and the counts only, nothing shown busy.
    static constexpr RescanOptions quiet() { return {false, false, true}; }
    // Quiet, and the game files keep their last count.
    static constexpr RescanOptions listOnly() { return {false, false, false}; }
};

} // namespace pellor
