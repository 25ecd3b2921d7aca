// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SecondaryWindows.h"

#include "platform/WinePrefixes.h"
#include "ui/ModListView.h"
#include "windows/AboutDialog.h"
#include "windows/ChangesDialog.h"
#include "windows/CompatibilityChecker.h"
#include "windows/GameDirectoryDialog.h"
#include "windows/InstalledModsWindow.h"
#include "windows/ModAnalyzer.h"
#include "windows/ModInfoEditor.h"
#include "windows/PrefixChooser.h"
#include "windows/ReadmeWindow.h"
#include "windows/WindowContext.h"

#include <QAction>
#include <QEventLoop>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace pellor {

// Creates, raises and deletes the program's secondary windows, keeping their menu check marks in
// step. The show methods check the menu item first, make the window if its pointer is null, then
// bring it forward; the pointers are QPointers, so they turn null when a window is destroyed and
// the next call makes a new one. Choices made in the windows are relayed as signals, so the owner
// decides what follows. Before the prefix changes, closePrefixWindows must run, so that windows
// showing the old prefix are rebuilt from the new one.
SecondaryWindows::SecondaryWindows(WindowContext& context, QWidget& owner, const MainMenus& menus,
                                   Services services)
    : m_context(context), m_owner(owner), m_menus(menus), m_services(std::move(services)) {
}

// Deletes by hand the windows that were given m_context, rather than leaving them to the owner.
// The About and Changes windows are made without the context and are not touched here. Deleting
// through a null pointer does nothing, so windows never opened or already gone need no test.
SecondaryWindows::~SecondaryWindows() {
    // The analyzer uses its state, which goes with this object.
    delete m_analyzer.data();
    delete m_modInfoEditor.data();
    delete m_compatibilityChecker.data();
    delete m_installedMods.data();
    delete m_readme.data();
    delete m_gameDirectoryDialog.data();
    delete m_prefixChooser.data();
}

InstalledModsWindow* SecondaryWindows::installedMods() const {
    return m_installedMods;
}

GameDirectoryDialog* SecondaryWindows::gameDirectoryDialog() const {
    return m_gameDirectoryDialog;
}

PrefixChooser* SecondaryWindows::prefixChooser() const {
    return m_prefixChooser;
}

ModInfoEditor* SecondaryWindows::modInfoEditor() const {
    return m_modInfoEditor;
}

CompatibilityChecker* SecondaryWindows::compatibilityChecker() const {
    return m_compatibilityChecker;
}

ModAnalyzer* SecondaryWindows::analyzer() const {
    return m_analyzer;
}

// Passing this as the context object ends the connection when this object is destroyed, so the
// lambda cannot run on a dead m_menus reference.
void SecondaryWindows::uncheckWhenClosed(SecondaryWindow* window, WindowItem item) {
    connect(window, &SecondaryWindow::closed, this,
            [this, item] { m_menus.setWindowCheck(item, false); });
}

void SecondaryWindows::showGameDirectoryDialog() {
    m_menus.setWindowCheck(WindowItem::GameDirectory, true);
    if (!m_gameDirectoryDialog) {
        m_gameDirectoryDialog = makeGameDirectoryDialog(false);
    }
    m_gameDirectoryDialog->show();
    m_gameDirectoryDialog->raise();
    m_gameDirectoryDialog->activateWindow();
}

// Stores the dialog in m_gameDirectoryDialog itself, so a caller that makes it directly, as for
// start-up, still has it found by the accessor and deleted by closePrefixWindows.
GameDirectoryDialog* SecondaryWindows::makeGameDirectoryDialog(bool atStartup) {
    auto* dialog = new GameDirectoryDialog(m_context, &m_owner, atStartup);
    m_gameDirectoryDialog = dialog;
    connect(dialog, &GameDirectoryDialog::closed, this,
            [this] { m_menus.setWindowCheck(WindowItem::GameDirectory, false); });
    connect(dialog, &GameDirectoryDialog::gameDirectoryChosen, this,
            &SecondaryWindows::gameDirectoryChosen);
    connect(dialog, &GameDirectoryDialog::endRequested, this, &SecondaryWindows::endRequested);
    connect(dialog, &GameDirectoryDialog::prefixChooserRequested, this,
            &SecondaryWindows::showPrefixChooserAtStartup);
    return dialog;
}

void SecondaryWindows::showPrefixChooser() {
    m_menus.setWindowCheck(WindowItem::PrefixChooser, true);
    if (!m_prefixChooser) {
        // Discovery runs only when a chooser is made; one that still exists comes forward with the
        // list it was built with.
        m_prefixChooser = makePrefixChooser(m_services.discoverPrefixes());
    }
    m_prefixChooser->bringForward();
}

PrefixChooser* SecondaryWindows::makePrefixChooser(std::vector<FoundPrefix> found) {
    auto* chooser = new PrefixChooser(m_context, &m_owner, std::move(found), m_services.prefix(),
                                      m_services.chooseFolder);
    // Over the main window, as the change-directory dialog it may come
    // before, and on the screen although it is the wider.
    QRect place = chooser->rect();
    // Centring keeps the size and moves only the position, which may put an edge off the screen;
    // the clamps below bring it back.
    place.moveCenter(m_owner.frameGeometry().center());
    const QRect area = m_owner.screen()->availableGeometry();
    // With an area from 0 to 1919 and a chooser 800 wide centred on x 1800, left would be 1401 and
    // becomes 1119. For one 2000 wide the upper bound would be -81; the max raises it to 0, since
    // std::clamp needs its lower bound not above its upper, and the left edge stays visible.
    place.moveLeft(
        std::clamp(place.left(), area.left(), std::max(area.left(), area.right() - place.width())));
    place.moveTop(
        std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() - place.height())));
    chooser->move(place.topLeft());
    uncheckWhenClosed(chooser, WindowItem::PrefixChooser);
    connect(chooser, &PrefixChooser::prefixChosen, this, &SecondaryWindows::prefixChosen);
    return chooser;
}

void SecondaryWindows::showPrefixChooserAtStartup() {
    if (!m_prefixChooser) {
        m_prefixChooser = makePrefixChooser(m_services.discoverPrefixes());
    }
    // Above the start-up dialog, itself modal; a prefix chosen closes that
    // dialog (closePrefixWindows) and start-up goes on there.
    if (!m_prefixChooser->isModal()) {
        // Qt applies a change of modality only when a window is shown, so a visible chooser has to
        // be hidden first.
        m_prefixChooser->hide();
        m_prefixChooser->setWindowModality(Qt::ApplicationModal);
    }
    m_prefixChooser->bringForward();
}

void SecondaryWindows::offerPrefixesHoldingTheGame() {
    std::vector<FoundPrefix> found = m_services.discoverPrefixes();
    const std::filesystem::path current = m_services.prefix();
    // Both conditions must hold: a prefix without a game folder does not count, nor does the one
    // in use. The chooser still gets the whole list, not just the matches.
    const bool another = std::any_of(found.begin(), found.end(), [&](const FoundPrefix& f) {
        return !f.gameFolder.empty() && f.prefix != current;
    });
    if (!another) {
        return;
    }
    // Modal, as the change-directory dialog it comes before.
    PrefixChooser* chooser = makePrefixChooser(std::move(found));
    m_prefixChooser = chooser;
    chooser->setWindowModality(Qt::ApplicationModal);
    QEventLoop untilClosed;
    // Either signal ends the wait. makePrefixChooser connected the relay of prefixChosen earlier,
    // so its receivers run before the loop is told to quit, and the new prefix has been handled
    // when this method returns.
    connect(chooser, &PrefixChooser::closed, &untilClosed, &QEventLoop::quit);
    connect(chooser, &PrefixChooser::prefixChosen, &untilClosed, &QEventLoop::quit);
    chooser->bringForward();
    untilClosed.exec();
}

void SecondaryWindows::closePrefixWindows() {
    const std::initializer_list<std::pair<QWidget*, WindowItem>> windows = {
        {m_installedMods.data(), WindowItem::InstalledMods},
        {m_modInfoEditor.data(), WindowItem::ModInfoEditor},
        {m_compatibilityChecker.data(), WindowItem::CompatibilityChecker},
        {m_analyzer.data(), WindowItem::ModAnalyzer},
        {m_gameDirectoryDialog.data(), WindowItem::GameDirectory},
    };
    // The check mark is cleared here rather than left to the closed signal, since the window is
    // deleted, not closed. The analyzer must go in this loop before m_analyzerState is reset, as
    // it was constructed on that state.
    for (const auto& [window, item] : windows) {
        if (window) {
            m_menus.setWindowCheck(item, false);
            delete window;
        }
    }
    // A file the analyzer's Copy remembered lies in the old prefix.
    m_analyzerState.reset();
}

void SecondaryWindows::showInstalledMods() {
    m_menus.setWindowCheck(WindowItem::InstalledMods, true);
    InstalledModsWindow* window = loadInstalledMods();
    window->bringForward();
    window->installedModList->setFocus();
}

// Neither shows the window nor checks its menu item, so callers can use its contents unseen;
// showInstalledMods adds both.
InstalledModsWindow* SecondaryWindows::loadInstalledMods() {
    if (!m_installedMods) {
        m_installedMods = new InstalledModsWindow(m_context, &m_owner);
        uncheckWhenClosed(m_installedMods, WindowItem::InstalledMods);
        connect(m_installedMods, &InstalledModsWindow::modChosen, this,
                &SecondaryWindows::modChosen);
    }
    return m_installedMods;
}

void SecondaryWindows::showAnalyzer() {
    m_menus.setWindowCheck(WindowItem::ModAnalyzer, true);
    // The state is kept apart from the window, so closing and reopening the analyzer carries it
    // over; only a prefix change discards it.
    if (!m_analyzerState) {
        m_analyzerState = std::make_unique<AnalyzerState>();
    }
    if (!m_analyzer) {
        m_analyzer = new ModAnalyzer(m_context, *m_analyzerState, &m_owner);
        uncheckWhenClosed(m_analyzer, WindowItem::ModAnalyzer);
    }
    m_analyzer->show();
    m_analyzer->raise();
    // Runs on every call, so choosing the menu item again also refreshes an analyzer that is
    // already open.
    m_analyzer->rebuildFolderTree();
    m_analyzer->activateWindow();
    m_analyzer->setFocus();
}

void SecondaryWindows::showModInfoEditor() {
    m_menus.setWindowCheck(WindowItem::ModInfoEditor, true);
    if (!m_modInfoEditor) {
        m_modInfoEditor = new ModInfoEditor(m_context, &m_owner);
        uncheckWhenClosed(m_modInfoEditor, WindowItem::ModInfoEditor);
        connect(m_modInfoEditor, &ModInfoEditor::modChosen, this, &SecondaryWindows::modChosen);
        connect(m_modInfoEditor, &ModInfoEditor::modInfoWritten, this,
                &SecondaryWindows::modInfoChanged);
    }
    m_modInfoEditor->bringForward();
    // Showing a window activates it before the call returns; the rebuild
    // must come before the panel is filled.
    m_modInfoEditor->refreshModChoices();
    // Emitted even though nothing was written, because the receiver's refill of the panel is what
    // gives the editor its mod after the choices were rebuilt.
    emit modInfoChanged();
}

void SecondaryWindows::showCompatibilityChecker() {
    m_menus.setWindowCheck(WindowItem::CompatibilityChecker, true);
    if (!m_compatibilityChecker) {
        m_compatibilityChecker = new CompatibilityChecker(m_context, &m_owner);
        uncheckWhenClosed(m_compatibilityChecker, WindowItem::CompatibilityChecker);
    }
    m_compatibilityChecker->bringForward();
}

void SecondaryWindows::showAbout() {
    m_menus.setWindowCheck(WindowItem::About, true);
    if (!m_about) {
        m_about = new AboutDialog(&m_owner);
        uncheckWhenClosed(m_about, WindowItem::About);
    }
    m_about->bringForward();
}

void SecondaryWindows::showReadme() {
    m_menus.setWindowCheck(WindowItem::Readme, true);
    if (!m_readme) {
        m_readme = new ReadmeWindow(m_context, &m_owner);
        uncheckWhenClosed(m_readme, WindowItem::Readme);
    }
    m_readme->bringForward();
}

// Takes only the owner, no context, and is not among the windows closePrefixWindows deletes, so it
// stays open across a prefix change.
void SecondaryWindows::showChanges() {
    m_menus.setWindowCheck(WindowItem::Changes, true);
    if (!m_changes) {
        m_changes = new ChangesDialog(&m_owner);
        uncheckWhenClosed(m_changes, WindowItem::Changes);
    }
    m_changes->bringForward();
}

} // namespace pellor
