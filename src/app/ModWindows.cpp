// SPDX-License-Identifier: GPL-3.0-or-later
// The Mod menu's windows: the ModInfo editor and the compatibility checker.
#include "app/MainWindow.h"
#include "app/MainWindowContext.h"
#include "windows/CompatibilityChecker.h"
#include "windows/ModInfoEditor.h"

namespace pellor {

void MainWindow::showModInfoEditor() {
    setWindowMenuCheck(WindowItem::ModInfoEditor, true);
    if (!m_modInfoEditor) {
        m_modInfoEditor = new ModInfoEditor(*m_windowContext, this);
        uncheckWhenClosed(m_modInfoEditor, WindowItem::ModInfoEditor);
        connect(m_modInfoEditor, &ModInfoEditor::modChosen, this, &MainWindow::selectMod);
        connect(m_modInfoEditor, &ModInfoEditor::modInfoWritten, this,
                &MainWindow::showSelectedMod);
    }
    m_modInfoEditor->bringForward();
    // Showing a window activates it before the call returns; the rebuild
    // must come before the panel is filled.
    m_modInfoEditor->refreshModChoices();
    showSelectedMod();
}

void MainWindow::showCompatibilityChecker() {
    setWindowMenuCheck(WindowItem::CompatibilityChecker, true);
    if (!m_compatibilityChecker) {
        m_compatibilityChecker = new CompatibilityChecker(*m_windowContext, this);
        uncheckWhenClosed(m_compatibilityChecker, WindowItem::CompatibilityChecker);
    }
    m_compatibilityChecker->bringForward();
}

ModInfoEditor* MainWindow::modInfoEditor() const {
    return m_modInfoEditor;
}

CompatibilityChecker* MainWindow::compatibilityChecker() const {
    return m_compatibilityChecker;
}

} // namespace pellor
