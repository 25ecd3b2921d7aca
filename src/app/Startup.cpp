// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up sequence of the main window.
#include "app/MainWindow.h"
#include "core/ArchiveImport.h"
#include "core/GameFolders.h"
#include "core/GameLocation.h"
#include "core/ModLibrary.h"
#include "platform/Registry.h"
#include "platform/WinePrefixes.h"
#include "ui/Captions.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"
#include "windows/GameDirectoryDialog.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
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
    if (const Status made = makeMissingFolders(m_fs, m_pellorDirectory); !made) {
        prompter().message(QStringLiteral("The mods folder could not be made: ") +
                               qs(made.reason()),
                           {}, PromptIcon::Warning, PromptButtons::Ok);
    }
    prepareModsFolder(m_fs, m_pellorDirectory);
    // An add from an archive cut short (a kill, a power cut) left a hidden
    // folder; the mod it was to become was never listed.
    removeArchiveLeftovers(m_fs, m_pellorDirectory);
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
    while (m_gameDirectory == GameDirectoryNotFound) {
        const int prefixChanges = m_prefixChanges;
        auto* dialog = makeGameDirectoryDialog(true);
        m_gameDirectoryDialog = dialog;
        dialog->exec();
        if (m_gameDirectory == GameDirectoryNotFound && prefixChanges == m_prefixChanges) {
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
    m_gameDirectory =
        gameDirectoryText(m_fs, readRegistryString(m_services.prefix, RegistryRoot::LocalMachine,
                                                   GameRegistryKey, GameRegistryValue, ""));
    // The player's own choice in this prefix wins while it still holds the
    // game; the registry's is what the installer wrote.
    if (const auto chosen = m_services.rememberedGameDirectory(m_services.prefix);
        chosen && holdsGame(m_fs, *chosen)) {
        m_gameDirectory = *chosen;
    }
    m_pellorDirectory = pellorDirectoryText(DefaultPellorDirectory);
    const bool gameFound = !m_gameDirectory.empty() && !m_fs.folderTest(m_gameDirectory).empty();
    // A ~/.wine Pellor fell back to, without the game, may be no prefix the
    // player uses at all: nothing is made in it before a game is chosen.
    m_programFoldersWaiting = m_services.fallbackPrefix && !gameFound;
    if (!m_programFoldersWaiting) {
        makeProgramFolders();
    }

    // The first fill; the scan below rebuilds it.
    m_filling = true;
    modList->clear();
    for (const std::string& mod : listMods(m_fs, m_pellorDirectory)) {
        modList->addItem(qs(mod));
    }
    m_filling = false;

    const QString notFound = QStringLiteral("(File 'ModInfo.txt' not found)");
    showPanelCaptions({notFound, notFound, notFound, QStringLiteral("Other: "), notFound});
    m_modFileCount = 0;
    modFileCountLabel->setText(QStringLiteral("Number of files in current mod:"));
    repaint();

    // The list holds only mods here: the scan below adds the placeholder.
    if (modList->count() > 0) {
        modList->setCurrentRow(0);
    }

    countGameFiles(true, false);
    m_gameFileCount = 0;

    rescanModLibrary(RescanOptions::listOnly());

    if (!gameFound) {
        gameFileCountLabel->setText(QStringLiteral("(Armada II folder not found)"));
        setGameDirectory(GameDirectoryNotFound);
        return false;
    }
    showGameInUse();
    return true;
}

} // namespace pellor
