// SPDX-License-Identifier: GPL-3.0-or-later
// The Launch menu: starting the game through a batch file in its directory.
#include "app/MainWindow.h"
#include "core/LaunchBatch.h"
#include "platform/Shell.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"

#include <QAction>

namespace pellor {

void MainWindow::updateLaunchGameItem() {
    launchGameItem->setEnabled(false);
    const auto names =
        fileSystem().listNames(gameDirectory() + "\\Armada2.exe", ListMode::FilesOnly);
    if (!names.empty() && names.front() == "Armada2.exe") {
        launchGameItem->setEnabled(true);
    }
}

void MainWindow::launchGame() {
    FileSystemService& fs = fileSystem();
    const std::string game = gameDirectory();
    const std::string batch = game + "\\Pellor Launch A2.bat";
    const auto shortPath = fs.shortPath(game);
    if (!shortPath) {
        return; // nothing to start from; the tool stays open
    }
    const std::string bytes = launchBatchText(fs, game);
    // Written in one piece, so an older file is replaced, never appended to.
    if (!fs.writeFileAtomic(batch, bytes)) {
        return;
    }
    // Without a usable wine the game does not start: the tool says why and
    // stays open instead of leaving the player with nothing.
    if (m_services.shell) {
        if (const Status started = m_services.shell->startProgram(batch); !started) {
            prompter().message(QStringLiteral("The game could not be started: ") +
                                   qs(started.reason()),
                               {}, PromptIcon::Warning, PromptButtons::Ok);
            return;
        }
    }
    endProcess();
}

} // namespace pellor
