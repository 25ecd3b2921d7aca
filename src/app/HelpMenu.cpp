// The Help menu: the readme, the about box and the list of changes. Each
// window is made on first use and brought forward while it is open; it
// clears its item's check mark when it closes.
#include "app/MainWindow.h"
#include "windows/AboutDialog.h"
#include "windows/ChangesDialog.h"
#include "windows/ReadmeWindow.h"

#include <QAction>

namespace pellor {

namespace {

template <class Window> void showHelpWindow(MainWindow& main, QPointer<Window>& window) {
    if (!window) {
        window = new Window(main);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void MainWindow::connectHelpMenu() {
    connect(aboutItem, &QAction::triggered, this, &MainWindow::showAbout);
    connect(readmeItem, &QAction::triggered, this, &MainWindow::showReadme);
    connect(changesItem, &QAction::triggered, this, &MainWindow::showChanges);
}

void MainWindow::showAbout() {
    setWindowMenuCheck(WindowItem::About, true);
    showHelpWindow(*this, m_about);
}

void MainWindow::showReadme() {
    setWindowMenuCheck(WindowItem::Readme, true);
    showHelpWindow(*this, m_readme);
}

void MainWindow::showChanges() {
    setWindowMenuCheck(WindowItem::Changes, true);
    showHelpWindow(*this, m_changes);
}

} // namespace pellor
