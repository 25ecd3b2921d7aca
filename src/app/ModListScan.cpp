// The mod list scan: the game file count, the mod list and the installed list.
#include "app/MainWindow.h"
#include "app/Prompter.h"
#include "app/modMisc.h"
#include "core/GameFolders.h"
#include "core/ModLibrary.h"
#include "windows/InstalledModsWindow.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace pellor {

void MainWindow::countGameFiles(bool inSteps, bool showProgress) {
    m_gameFileCount = 0;
    const auto& folders = GameFolders();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (showProgress) {
            pgbPercent->setValue(static_cast<int>(100 * (i + 1) / folders.size()));
        }
        const std::string pattern = m_gameDirectory + "\\" + std::string(folders[i]) + "*";
        for (const std::string& name : m_fs.listNames(pattern, ListMode::FilesOnly)) {
            if (name == "." || name == "..") {
                continue;
            }
            ++m_gameFileCount;
            if (inSteps && m_gameFileCount % 9 == 0) {
                lblA2NumOfFiles->setText(QString::number(m_gameFileCount));
                lblA2NumOfFiles->repaint();
            }
        }
    }
    if (inSteps) {
        lblA2NumOfFiles->setText(QString::number(m_gameFileCount));
    }
}

void MainWindow::rescanModLibrary(RescanOptions options) {
    if (options.showBusy) {
        cmdRefresh->setEnabled(false);
        menuModRefreshModList->setEnabled(false);
        lstMods->setEnabled(false);
        setCursor(Qt::WaitCursor);
    }
    prepareModsFolder(m_fs, m_pellorDirectory);
    for (ModListListener* listener : m_listeners) {
        listener->modListCleared();
    }
    const QString previous = selectedModText();
    const int listHeight = lstMods->height();

    if (options.recountGameFiles) {
        if (options.showBusy) {
            cmdRefresh->setText(QStringLiteral("Counting files"));
        }
        if (options.showProgress) {
            setLstModsHeight(listHeight - pgbPercent->height());
            pgbPercent->setValue(0);
            pgbPercent->show();
            repaint();
        }
        countGameFiles(false, options.showProgress);
        if (options.showBusy) {
            lblA2NumOfFiles->setText(QString::number(m_gameFileCount));
        }
    }
    pgbPercent->hide();
    setLstModsHeight(listHeight);

    if (options.showBusy) {
        cmdRefresh->setText(QStringLiteral("Refresing mod list"));
    }
    fillModList();
    for (ModListListener* listener : m_listeners) {
        listener->modListRebuilt();
    }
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
    if (lstMods->count() == 0) {
        m_filling = true;
        lstMods->addItem(qs(NoModsFound));
        m_filling = false;
    }
    unsetCursor();
    if (options.showBusy) {
        cmdRefresh->setText(QStringLiteral("&Refresh Mod List"));
        cmdRefresh->setEnabled(true);
        lstMods->setEnabled(true);
        menuModRefreshModList->setEnabled(true);
    }
    if (m_installedMods && m_installedMods->isVisible()) {
        m_installedMods->selectText(selectedModText());
    }
}

void MainWindow::fillModList() {
    m_filling = true;
    lstMods->clear();
    std::vector<std::string> notListed;
    for (const std::string& mod : listMods(m_fs, m_pellorDirectory, &notListed)) {
        const QString name = qs(mod);
        lstMods->addItem(name);
        for (ModListListener* listener : m_listeners) {
            listener->modListed(name);
        }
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
    QStringList installed;
    for (const QString& name : modNames()) {
        if (name.isEmpty()) {
            break;
        }
        if (isInstalled(m_fs, m_pellorDirectory, m_gameDirectory, ss(name))) {
            installed << name;
        }
    }
    window->setMods(installed);
    if (window->isVisible()) {
        window->selectText(selectedModText());
    }
}

} // namespace pellor
