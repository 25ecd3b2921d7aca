// SPDX-License-Identifier: GPL-3.0-or-later
// The mod list scan: the game file count and the mod library.
#include "app/MainWindow.h"
#include "core/FolderFiles.h"
#include "core/GameFolders.h"
#include "core/ModEngine.h"
#include "core/ModLibrary.h"
#include "session/Session.h"
#include "ui/ModListView.h"
#include "ui/Strings.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace pellor {

void MainWindow::countGameFiles(bool inSteps, bool showProgress) {
    m_gameFileCount = 0;
    // The label steps by nine, but one repaint for each step would cost more
    // than the count: it is repainted at most once a frame.
    QElapsedTimer sincePaint;
    const auto& folders = gameFolders();
    const std::string game = gameDirectory();
    FileSystemService& fs = fileSystem();
    FolderFiles files;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (showProgress) {
            progressBar->setValue(static_cast<int>(100 * (i + 1) / folders.size()));
        }
        // A folder that cannot be read counts nothing.
        (void)fs.listFiles(game + "\\" + std::string(folders[i]), files);
        for (const DirEntry& entry : files.entries()) {
            if (files.isHidden(entry)) {
                continue;
            }
            ++m_gameFileCount;
            if (inSteps && m_gameFileCount % 9 == 0 &&
                (!sincePaint.isValid() || sincePaint.elapsed() >= m_services.countFrame.count())) {
                gameFileCountLabel->setText(QString::number(m_gameFileCount));
                gameFileCountLabel->repaint();
                sincePaint.start();
            }
        }
    }
    if (inSteps) {
        gameFileCountLabel->setText(QString::number(m_gameFileCount));
    }
}

void MainWindow::showGameFileCount() {
    gameFileCountLabel->setText(QString::number(m_gameFileCount));
}

void MainWindow::rescanModLibrary(RescanOptions options) {
    if (options.showBusy) {
        refreshButton->setEnabled(false);
        refreshItem->setEnabled(false);
        modList->setEnabled(false);
        setCursor(Qt::WaitCursor);
    }
    if (!m_programFoldersWaiting) {
        prepareModsFolder(fileSystem(), pellorDirectory());
    }
    const int listHeight = modList->height();

    if (options.recountGameFiles) {
        if (options.showBusy) {
            refreshButton->setText(QStringLiteral("Counting files"));
        }
        if (options.showProgress) {
            setModListHeight(listHeight - progressBar->height());
            progressBar->setValue(0);
            progressBar->show();
            repaint();
        }
        countGameFiles(false, options.showProgress);
        if (options.showBusy) {
            showGameFileCount();
        }
    }
    progressBar->hide();
    setModListHeight(listHeight);

    if (options.showBusy) {
        refreshButton->setText(QStringLiteral("Refresing mod list"));
    }
    const QString previous = selectedModText();
    m_filling = true;
    m_session->reloadMods();
    m_filling = false;
    // The selection kept its mod, or lost it with its folder: the panel
    // shows which.
    if (!previous.isEmpty()) {
        showSelectedMod();
    }
    // The first scan of a prefix switches the mod commands on, for as long
    // as the prefix is in use.
    if (!m_modCommandsEnabled) {
        enableModCommands();
        m_modCommandsEnabled = true;
    }
    unsetCursor();
    if (options.showBusy) {
        refreshButton->setText(QStringLiteral("&Refresh Mod List"));
        refreshButton->setEnabled(true);
        modList->setEnabled(true);
        refreshItem->setEnabled(true);
    }
}

} // namespace pellor
