// The Help menu: the readme, the about box and the list of changes. Each
// window is made on first use and brought forward while it is open; it
// clears its item's check mark when it closes.
#include "app/frmSelector.h"
#include "windows/frmAbout.h"
#include "windows/frmChanges.h"
#include "windows/frmReadme.h"

#include <QAction>

namespace pellor {

namespace {

template <class Window> void showHelpWindow(frmSelector& main, QPointer<Window>& window) {
    if (!window) {
        window = new Window(main);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void frmSelector::connectHelpMenu() {
    connect(menuHelpAbout, &QAction::triggered, this, &frmSelector::menuHelpAboutClick);
    connect(menuHelpViewReadme, &QAction::triggered, this, &frmSelector::menuHelpViewReadmeClick);
    connect(menuHelpChanges, &QAction::triggered, this, &frmSelector::menuHelpChangesClick);
}

void frmSelector::menuHelpAboutClick() {
    setWindowMenuCheck(WindowItem::HelpAbout, true);
    showHelpWindow(*this, m_about);
}

void frmSelector::menuHelpViewReadmeClick() {
    setWindowMenuCheck(WindowItem::HelpReadme, true);
    showHelpWindow(*this, m_readme);
}

void frmSelector::menuHelpChangesClick() {
    setWindowMenuCheck(WindowItem::HelpChanges, true);
    showHelpWindow(*this, m_changes);
}

} // namespace pellor
