// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text/EngineTexts.h"

namespace pellor {

// Words the engine's phases, its refusals and the source of the game folder as plain strings. The
// functions keep no state and do not call each other; each picks its text from an enum or from
// whether a string is empty. The refusals have no final period, so a caller can set them into a
// longer sentence.
std::string_view phaseCaption(EnginePhase phase) {
    switch (phase) {
    case EnginePhase::CreatingBackup:
        return "Creating backup";
    case EnginePhase::CopyingFiles:
        return "Copying files";
    case EnginePhase::DeletingFiles:
        return "Deleting files";
    case EnginePhase::RestoringBackup:
        return "Restoring backup";
    case EnginePhase::DeletingBackup:
        return "Deleting backup";
    }
    return {};
}

std::string otherGameRefusal(std::string_view mod, std::string_view otherGame) {
    return std::string(mod) + " is installed into " +
           (otherGame.empty() ? std::string("another game directory (by an earlier version of "
                                            "Pellor)")
                              : std::string(otherGame)) +
           ", not into the game directory in use";
}

// An empty result means the lock is held, so a caller can test the text itself.
std::string writeLockRefusal(const WriteLock& lock) {
    switch (lock.state()) {
    case DirectoryLock::State::Held:
        return {};
    case DirectoryLock::State::Busy:
        // The reason has to read on after "another Pellor is", as "installing 'X' into this game"
        // does.
        return "another Pellor is " +
               (lock.reason().empty() ? std::string("working on this game") : lock.reason()) +
               "; try again when it has finished";
    case DirectoryLock::State::Failed:
        // Leaves the switch for the return below it, which also serves a state value outside the
        // enum.
        break;
    }
    return "cannot keep other Pellor processes out of this game: " + lock.reason();
}

// The launcher's name counts for GameSource::Launcher alone; with the other sources it is ignored.
std::string gameSourceText(GameSource source, std::string_view launcher) {
    switch (source) {
    case GameSource::Remembered:
        return "remembered";
    case GameSource::Option:
        return "--game";
    case GameSource::Registry:
        return "registry";
    case GameSource::Launcher:
        return launcher.empty() ? std::string("launcher") : std::string(launcher);
    case GameSource::DefaultFolder:
        return "default folder";
    }
    return {};
}

} // namespace pellor
