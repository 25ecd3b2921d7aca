// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pellor {

// The phases of an operation; the front ends caption them (ui/text/EngineTexts.h).
enum class EnginePhase {
    CreatingBackup,
    CopyingFiles,
    DeletingFiles,
    RestoringBackup,
    DeletingBackup
};

// How a long operation shows that it is moving. Values are 0 to 100; a value
// that cannot be computed is simply not reported, so the bar keeps its last one.
class EngineProgress {
public:
    virtual ~EngineProgress() = default;
    virtual void phase(EnginePhase) {}
    virtual void value(double) {}
    // Asked between batches and phases: true stops the work at the next
    // point where the game is whole. An install is then undone, as an
    // interrupted one is; an uninstall stops with its Backup kept, to be
    // run again.
    virtual bool stopRequested() const { return false; }
};

// A progress denominator that says: measure against the files the
// operation's own walk lists.
inline constexpr std::int64_t CountListed = -1;

} // namespace pellor
