// SPDX-License-Identifier: GPL-3.0-or-later
// The mod list scan: the game file count, the mod list and the installed list.
#include "app/MainWindow.h"
#include "core/FolderFiles.h"
#include "core/GameFolders.h"
#include "core/ModEngine.h"
#include "core/ModLibrary.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"
#include "windows/InstalledModsWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace pellor {

void MainWindow::countGameFiles(bool inSteps, bool showProgress) {
    m_gameFileCount = 0;
    // The label steps by nine, but one repaint for each step would cost more
    // than the count: it is repainted at most once a frame.
    QElapsedTimer sincePaint;
    const auto& folders = gameFolders();
    FolderFiles files;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (showProgress) {
            progressBar->setValue(static_cast<int>(100 * (i + 1) / folders.size()));
        }
        // A folder that cannot be read counts nothing.
        (void)m_fs.listFiles(m_gameDirectory + "\\" + std::string(folders[i]), files);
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
        prepareModsFolder(m_fs, m_pellorDirectory);
    }
    emit modListCleared();
    const QString previous = selectedModText();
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
    fillModList();
    emit modListRebuilt();
    rebuildInstalledList();

    // The previous selection comes back only for a mod of exactly that name.
    if (!previous.isEmpty()) {
        for (const std::string& name :
             m_fs.listNames(modsFolder(m_pellorDirectory) + "\\*", ListMode::WithFolders)) {
            if (qs(name) == previous) {
                if (selectedModText() != previous) {
                    selectMod(previous);
                }
                break;
            }
        }
    }
    if (modList->count() == 0) {
        addNoModsLine();
    }
    unsetCursor();
    if (options.showBusy) {
        refreshButton->setText(QStringLiteral("&Refresh Mod List"));
        refreshButton->setEnabled(true);
        modList->setEnabled(true);
        refreshItem->setEnabled(true);
    }
    if (m_installedMods && m_installedMods->isVisible()) {
        m_installedMods->selectText(selectedModText());
    }
}

void MainWindow::fillModList() {
    m_filling = true;
    modList->clear();
    std::vector<std::string> notListed;
    for (const std::string& mod : listMods(m_fs, m_pellorDirectory, &notListed)) {
        const QString name = qs(mod);
        modList->addItem(name);
        emit modListed(name);
    }
    m_filling = false;
    sayNotListed(notListed);
}

void MainWindow::sayNotListed(const std::vector<std::string>& reasons) {
    QStringList fresh;
    for (const std::string& reason : reasons) {
        const QString text = qs(reason);
        if (!m_notListedSaid.contains(text)) {
            m_notListedSaid << text;
            fresh << text;
        }
    }
    if (!fresh.isEmpty()) {
        prompter().message(fresh.join(QLatin1Char('\n')), {}, PromptIcon::Warning,
                           PromptButtons::Ok);
    }
}

void MainWindow::rebuildInstalledList() {
    InstalledModsWindow* window = loadInstalledMods();
    const QStringList names = listedMods();
    window->setMods(
        InstalledModsWindow::installedAmong(m_fs, m_pellorDirectory, m_gameDirectory, names),
        InstalledModsWindow::installedElsewhereAmong(m_fs, m_pellorDirectory, m_gameDirectory,
                                                     names));
    if (window->isVisible()) {
        window->selectText(selectedModText());
    }
}

} // namespace pellor
