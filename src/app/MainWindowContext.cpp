// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindowContext.h"

#include "app/MainWindow.h"

namespace pellor {

MainWindowContext::MainWindowContext(MainWindow& main) : m_main(main) {
    connect(&main, &MainWindow::modListCleared, this, &WindowContext::modListCleared);
    connect(&main, &MainWindow::modListed, this, &WindowContext::modListed);
    connect(&main, &MainWindow::modListRebuilt, this, &WindowContext::modListRebuilt);
    connect(&main, &MainWindow::panelFilled, this, &WindowContext::panelFilled);
}

FileSystemService& MainWindowContext::fileSystem() const {
    return m_main.fileSystem();
}

Prompter& MainWindowContext::prompter() const {
    return m_main.prompter();
}

SoundPlayer* MainWindowContext::sound() const {
    return m_main.sound();
}

void MainWindowContext::openWithShell(const std::string& target) const {
    m_main.openWithShell(target);
}

const std::string& MainWindowContext::gameDirectory() const {
    return m_main.gameDirectory();
}

const std::string& MainWindowContext::pellorDirectory() const {
    return m_main.pellorDirectory();
}

std::shared_ptr<WriteLock> MainWindowContext::lockForWriting(WriteActivity activity,
                                                             const QString& mod) const {
    return m_main.lockForWriting(activity, mod);
}

void MainWindowContext::sayNotListed(const std::vector<std::string>& reasons) const {
    m_main.sayNotListed(reasons);
}

QStringList MainWindowContext::modNames() const {
    return m_main.listedMods();
}

bool MainWindowContext::showsNoModsLine() const {
    return m_main.showsNoModsLine();
}

QString MainWindowContext::selectedModText() const {
    return m_main.selectedModText();
}

PanelCaptions MainWindowContext::panelCaptions() const {
    return m_main.panelCaptions();
}

} // namespace pellor
