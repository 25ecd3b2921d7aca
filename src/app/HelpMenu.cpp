// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu: the readme, the about box and the list of changes. Each
// window is made on first use and brought forward while it is open; its
// item's check mark goes when it closes.
#include "app/MainWindow.h"
#include "app/MainWindowContext.h"
#include "windows/AboutDialog.h"
#include "windows/ChangesDialog.h"
#include "windows/ReadmeWindow.h"

#include <QAction>

namespace pellor {

void MainWindow::connectHelpMenu() {
    connect(aboutItem, &QAction::triggered, this, &MainWindow::showAbout);
    connect(readmeItem, &QAction::triggered, this, &MainWindow::showReadme);
    connect(changesItem, &QAction::triggered, this, &MainWindow::showChanges);
}

void MainWindow::showAbout() {
    setWindowMenuCheck(WindowItem::About, true);
    if (!m_about) {
        m_about = new AboutDialog(this);
        uncheckWhenClosed(m_about, WindowItem::About);
    }
    m_about->bringForward();
}

void MainWindow::showReadme() {
    setWindowMenuCheck(WindowItem::Readme, true);
    if (!m_readme) {
        m_readme = new ReadmeWindow(*m_windowContext, this);
        uncheckWhenClosed(m_readme, WindowItem::Readme);
    }
    m_readme->bringForward();
}

void MainWindow::showChanges() {
    setWindowMenuCheck(WindowItem::Changes, true);
    if (!m_changes) {
        m_changes = new ChangesDialog(this);
        uncheckWhenClosed(m_changes, WindowItem::Changes);
    }
    m_changes->bringForward();
}

} // namespace pellor
