// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up sequence of the main window.
#include "app/MainWindow.h"
#include "core/ArchiveImport.h"
#include "core/GameFolders.h"
#include "core/GameLocation.h"
#include "core/ModLibrary.h"
#include "platform/Registry.h"
#include "platform/WinePrefixes.h"
#include "session/Session.h"
#include "ui/Captions.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"
#include "windows/GameDirectoryDialog.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace pellor {

namespace {

// On Windows the installer makes the program directory; on a fresh prefix
// nothing has, so start-up makes every missing level of it and its mods
// folder. The first failure is returned.
Status makeMissingFolders(FileSystemService& fs, const std::string& pellorDirectory) {
    const std::string mods = pellorDirectory + "\\mods";
    for (std::size_t end = mods.find('\\'); end != std::string::npos;) {
        end = mods.find('\\', end + 1);
        const std::string level = mods.substr(0, end);
        if (fs.folderTest(level).empty()) {
            if (Status made = fs.makeFolder(level); !made) {
                return made;
            }
        }
    }
    return Status::success();
}

} // namespace

void MainWindow::makeProgramFolders() {
    m_programFoldersWaiting = false;
    FileSystemService& fs = fileSystem();
    if (const Status made = makeMissingFolders(fs, pellorDirectory()); !made) {
        prompter().message(QStringLiteral("The mods folder could not be made: ") +
                               qs(made.reason()),
                           {}, PromptIcon::Warning, PromptButtons::Ok);
    }
    prepareModsFolder(fs, pellorDirectory());
    // An add from an archive cut short (a kill, a power cut) left a hidden
    // folder; the mod it was to become was never listed.
    removeArchiveLeftovers(fs, pellorDirectory());
}

void MainWindow::runStartup() {
    m_loading = true;

    // Visible for the rest of start-up.
    show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();

    if (!loadPrefix()) {
        // A prefix chosen there is loaded already; closed, this one stays.
        offerPrefixesHoldingTheGame();
    }
    while (!m_session->gameDirectory()) {
        const int prefixChanges = m_prefixChanges;
        auto* dialog = makeGameDirectoryDialog(true);
        m_gameDirectoryDialog = dialog;
        dialog->exec();
        if (!m_session->gameDirectory() && prefixChanges == m_prefixChanges) {
            // Closed without a directory: Pellor is ending.
            m_loading = false;
            return;
        }
        // A prefix chosen from the dialog took its place: start-up goes on
        // there, and asks again when that prefix lacks the game too.
    }

    m_loading = false;
    if (m_clickPending) {
        m_clickPending = false;
        showSelectedMod();
    }
}

bool MainWindow::loadPrefix() {
    FileSystemService& fs = fileSystem();
    std::string game =
        gameDirectoryText(fs, readRegistryString(prefix(), RegistryRoot::LocalMachine,
                                                 GameRegistryKey, GameRegistryValue, ""));
    // The player's own choice in this prefix wins while it still holds the
    // game; the registry's is what the installer wrote.
    if (const auto chosen = m_services.rememberedGameDirectory(prefix());
        chosen && holdsGame(fs, *chosen)) {
        game = *chosen;
    }
    const bool gameFound = !game.empty() && !fs.folderTest(game).empty();
    m_session->setGameDirectory(gameFound ? std::optional<std::string>(game) : std::nullopt);
    // A ~/.wine Pellor fell back to, without the game, may be no prefix the
    // player uses at all: nothing is made in it before a game is chosen.
    m_programFoldersWaiting = m_services.fallbackPrefix && !gameFound;
    if (!m_programFoldersWaiting) {
        makeProgramFolders();
    }

    const QString notFound = QStringLiteral("(File 'ModInfo.txt' not found)");
    showPanelCaptions({notFound, notFound, notFound, QStringLiteral("Other: "), notFound});
    m_modFileCount = 0;
    modFileCountLabel->setText(QStringLiteral("Number of files in current mod:"));
    repaint();

    countGameFiles(true, false);
    m_gameFileCount = 0;

    // The first mod is selected, its panel shown by the timer's tick.
    rescanModLibrary(RescanOptions::listOnly());
    if (!m_session->mods().isEmpty() && selectedModText().isEmpty()) {
        m_filling = true;
        m_session->selectMod(m_session->mods().mod(0).name);
        m_filling = false;
        showSelectedMod();
    }

    if (!gameFound) {
        gameFileCountLabel->setText(QStringLiteral("(Armada II folder not found)"));
        showGameInUse();
        return false;
    }
    showGameInUse();
    return true;
}

} // namespace pellor
