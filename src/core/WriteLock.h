// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DirectoryLock.h"

#include <chrono>
#include <string>
#include <string_view>

namespace pellor {

class FileSystemService;

// What a Pellor that writes is doing, as the one it turns away reads it.
enum class WriteActivity {
    Install,
    Uninstall,
    Remove,
    NewFolder,
    writeModInfo,
    PasteFile,
    RemoveFile
};
// "installing 'X' into this game", "making the mod folder 'X'", ...
std::string describe(WriteActivity activity, std::string_view mod);

// The hidden file in the mods folder where the holder of the write lock says
// what it is doing.
inline constexpr std::string_view WriteNoteName = ".pellor-lock";

// Every operation that writes holds this for its whole run: the locks of the
// mods folder and of the game directory, the folders' own (DirectoryLock),
// shared by the window and pellor-cli whatever their environment, so that no
// two Pellor processes change one game or one mod library at once, and no
// cleanup of leftovers meets a run that is alive.
class WriteLock {
public:
    // A game directory that is empty or not a folder is not locked.
    WriteLock(const FileSystemService& fs, std::string_view gameDirectory,
              std::string_view pellorDirectory, WriteActivity activity, std::string_view mod,
              std::chrono::milliseconds wait = DirectoryLock::DefaultWait);

    bool held() const { return m_lock.held(); }
    // Busy: another Pellor holds it, and reason() is what its note says
    // (describe's text, or empty); Failed: no lock could be taken, and
    // reason() says why. The front ends word the refusal
    // (ui/text/EngineTexts.h).
    DirectoryLock::State state() const { return m_lock.state(); }
    const std::string& reason() const { return m_lock.reason(); }

private:
    DirectoryLock m_lock;
};

} // namespace pellor
