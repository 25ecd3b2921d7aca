// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinePrefixes.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace pellor {

class Prompter;
class Shell;
class SoundPlayer;

// What the main window needs from its surroundings; tests pass their own.
struct AppServices {
    std::filesystem::path prefix;
    // Pellor fell back to ~/.wine on its own: nobody named or chose it.
    // Without the game there, Pellor makes its folders in it only once a
    // game directory is chosen.
    bool fallbackPrefix = false;
    Prompter* prompter = nullptr;
    Shell* shell = nullptr;
    SoundPlayer* sound = nullptr; // none: the beep stands in for every sound
    // Ends the process at once (Quit, closing the main window, starting the
    // game). Defaults to leaving the event loop.
    std::function<void()> endProcess;
    // How long a writing operation waits for another Pellor to finish; none
    // for the write lock's own wait.
    std::optional<std::chrono::milliseconds> writeLockWait;
    // How seldom at most the game file count is repainted while start-up
    // counts: a screen frame.
    std::chrono::milliseconds countFrame = std::chrono::milliseconds(16);
    // Asks for the archive "Add mod from archive" adds; an empty text when
    // the player cancels. Defaults to the open-file dialog.
    std::function<QString(QWidget* parent)> chooseArchive;
    // The prefixes the player's launchers keep. Defaults to discovery under
    // the home folder.
    std::function<std::vector<FoundPrefix>()> discoverPrefixes;
    // The prefix the player chose last, and keeping a new choice. Default to
    // the user's configuration folder.
    std::function<std::optional<std::filesystem::path>()> rememberedPrefix;
    std::function<void(const std::filesystem::path&)> rememberPrefix;
    // The game directory the player chose last in a prefix, and keeping a
    // new choice for it. Default to the user's configuration folder.
    std::function<std::optional<std::string>(const std::filesystem::path& prefix)>
        rememberedGameDirectory;
    std::function<void(const std::filesystem::path& prefix, const std::string& directory)>
        rememberGameDirectory;
    // Asks for the folder "Other Folder..." of the prefix chooser takes; an
    // empty text when the player cancels. Defaults to the folder dialog.
    std::function<QString(QWidget* parent)> chooseFolder;
    // Runs on the worker before each operation's disk work; tests hold the
    // work there to act while it runs.
    std::function<void()> workStarts;
};

} // namespace pellor
