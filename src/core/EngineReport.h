// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pellor {

// One step that failed: what was done, the Windows path of what it was done
// to (a game file relative to its folder, or a folder in full; empty when
// it names none) and why, naming files by their Windows paths (none for a
// step that needs no reason).
struct EngineFailure {
    std::string step; // "Cannot copy", "Backup kept"
    std::string path;
    std::optional<std::string> reason;

    // "Cannot copy odf\fdestroy.odf: Permission denied: C:\...\fdestroy.odf".
    std::string text() const;
};

// What an operation did, and every step that failed with its reason.
struct EngineReport {
    std::size_t copied = 0;   // mod files copied into the game
    std::size_t saved = 0;    // game files saved into Backup
    std::size_t restored = 0; // saved copies put back into the game
    std::size_t deleted = 0;  // files deleted from the game (or, on removal, from the mod)
    std::vector<EngineFailure> failures;
    // The name a Backup that Pellor did not make was given when the install
    // moved it aside; empty when there was none.
    std::string setAside;
    // The work was asked to stop (EngineProgress::stopRequested) and did:
    // an install was undone, an uninstall kept its Backup.
    bool stopped = false;

    bool ok() const { return failures.empty(); }
    // Each failure as text, in order.
    std::vector<std::string> failureTexts() const;
    void merge(const EngineReport& other);
};

} // namespace pellor
