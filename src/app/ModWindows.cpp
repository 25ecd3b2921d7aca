// The Mod menu's windows: the ModInfo editor and the compatibility checker.
#include "app/MainWindow.h"
#include "windows/CompatibilityChecker.h"
#include "windows/ModInfoEditor.h"

namespace pellor {

void MainWindow::showModInfoEditor() {
    setWindowMenuCheck(WindowItem::ModInfoEditor, true);
    if (!m_editModInfo) {
        m_editModInfo = new ModInfoEditor(*this);
    }
    m_editModInfo->show();
    m_editModInfo->raise();
    m_editModInfo->activateWindow();
    // Showing a window activates it before the call returns; the rebuild
    // must come before the panel is filled.
    m_editModInfo->Activate();
    showSelectedMod();
}

void MainWindow::showCompatibilityChecker() {
    setWindowMenuCheck(WindowItem::CompatibilityChecker, true);
    if (!m_compatability) {
        m_compatability = new CompatibilityChecker(*this);
    }
    m_compatability->show();
    m_compatability->raise();
    m_compatability->activateWindow();
}

ModInfoEditor* MainWindow::editModInfoWindow() const {
    return m_editModInfo;
}

CompatibilityChecker* MainWindow::compatabilityWindow() const {
    return m_compatability;
}

} // namespace pellor
