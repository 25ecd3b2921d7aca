// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GameLauncher.h"

#include "core/DllOverrides.h"
#include "core/FileSystemService.h"
#include "core/LaunchBatch.h"
#include "platform/Shell.h"
#include "platform/WinePrefixes.h"
#include "session/Session.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace pellor {

bool GameLauncher::canStart() const {
    const auto names = m_session.fileSystem().listNames(
        m_session.gameDirectoryText() + "\\Armada2.exe", ListMode::FilesOnly);
    return !names.empty() && names.front() == "Armada2.exe";
}

bool GameLauncher::start(const FoundPrefix* launcher) const {
    FileSystemService& fs = m_session.fileSystem();
    const std::string game = m_session.gameDirectoryText();
    const std::string batch = game + "\\Pellor Launch A2.bat";
    if (!fs.shortPath(game)) {
        return false; // nothing to start from; the tool stays open
    }
    const std::string bytes = launchBatchText(fs, game);
    // Written in one piece, so an older file is replaced, never appended to.
    if (!fs.writeFileAtomic(batch, bytes)) {
        return false;
    }
    // Without a usable wine the game does not start: the tool says why and
    // stays open instead of leaving the player with nothing.
    // The DLLs of the game's folder that Wine has built in are taken as the
    // game brings them, the player's own WINEDLLOVERRIDES winning.
    std::vector<std::string> environment;
    if (HostHasWinePrefixes) {
        if (launcher) {
            environment = launcher->gameEnvironment;
        }
        const char* own = std::getenv("WINEDLLOVERRIDES");
        if (std::string overrides = gameDllOverrides(nativeGameDlls(fs, game), own ? own : "",
                                                     launcher ? launcher->dllOverrides : "");
            !overrides.empty()) {
            environment.push_back("WINEDLLOVERRIDES=" + overrides);
        }
    }
    if (Shell* shell = m_session.shell()) {
        if (const Status started = shell->startProgram(batch, environment); !started) {
            m_session.prompter().message(QStringLiteral("The game could not be started: ") +
                                             qs(started.reason()),
                                         {}, PromptIcon::Warning, PromptButtons::Ok);
            return false;
        }
    }
    return true;
}

} // namespace pellor
