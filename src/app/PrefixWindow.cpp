// SPDX-License-Identifier: GPL-3.0-or-later
// The Wine prefix Pellor works on: the chooser of the Manager menu (and of
// start-up), and moving everything over to another prefix.
#include "app/MainWindow.h"
#include "app/MainWindowContext.h"
#include "platform/Shell.h"
#include "session/Session.h"
#include "ui/Prompter.h"
#include "windows/CompatibilityChecker.h"
#include "windows/GameDirectoryDialog.h"
#include "windows/InstalledModsWindow.h"
#include "windows/ModAnalyzer.h"
#include "windows/ModInfoEditor.h"
#include "windows/PrefixChooser.h"

#include <QEventLoop>
#include <QScreen>

#include <algorithm>

namespace pellor {

void MainWindow::showPrefixChooser() {
    setWindowMenuCheck(WindowItem::PrefixChooser, true);
    if (!m_prefixChooser) {
        m_prefixChooser = makePrefixChooser(m_services.discoverPrefixes());
    }
    m_prefixChooser->bringForward();
}

PrefixChooser* MainWindow::makePrefixChooser(std::vector<FoundPrefix> found) {
    auto* chooser = new PrefixChooser(*m_windowContext, this, std::move(found), prefix(),
                                      m_services.chooseFolder);
    // Over the main window, as the change-directory dialog it may come
    // before, and on the screen although it is the wider.
    QRect place = chooser->rect();
    place.moveCenter(frameGeometry().center());
    const QRect area = screen()->availableGeometry();
    place.moveLeft(
        std::clamp(place.left(), area.left(), std::max(area.left(), area.right() - place.width())));
    place.moveTop(
        std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() - place.height())));
    chooser->move(place.topLeft());
    uncheckWhenClosed(chooser, WindowItem::PrefixChooser);
    connect(chooser, &PrefixChooser::prefixChosen, this, &MainWindow::usePrefix);
    return chooser;
}

void MainWindow::showPrefixChooserAtStartup() {
    if (!m_prefixChooser) {
        m_prefixChooser = makePrefixChooser(m_services.discoverPrefixes());
    }
    // Above the start-up dialog, itself modal; a prefix chosen closes that
    // dialog (closePrefixWindows) and start-up goes on there.
    if (!m_prefixChooser->isModal()) {
        m_prefixChooser->hide();
        m_prefixChooser->setWindowModality(Qt::ApplicationModal);
    }
    m_prefixChooser->bringForward();
}

void MainWindow::offerPrefixesHoldingTheGame() {
    std::vector<FoundPrefix> found = m_services.discoverPrefixes();
    const bool another = std::any_of(found.begin(), found.end(), [this](const FoundPrefix& f) {
        return !f.gameFolder.empty() && f.prefix != prefix();
    });
    if (!another) {
        return;
    }
    // Modal, as the change-directory dialog it comes before.
    PrefixChooser* chooser = makePrefixChooser(std::move(found));
    m_prefixChooser = chooser;
    chooser->setWindowModality(Qt::ApplicationModal);
    QEventLoop untilClosed;
    connect(chooser, &PrefixChooser::closed, &untilClosed, &QEventLoop::quit);
    connect(chooser, &PrefixChooser::prefixChosen, &untilClosed, &QEventLoop::quit);
    chooser->bringForward();
    untilClosed.exec();
}

void MainWindow::usePrefix(const std::filesystem::path& prefix,
                           const std::filesystem::path& wineBinary) {
    // The game and the mods folder of the old prefix stay as they are while
    // they are written to.
    if (m_operations->running() || m_session->writing()) {
        prompter().message(
            QStringLiteral("Pellor is still at work on this prefix; choose the other "
                           "one when it has finished."),
            {}, PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    m_services.rememberPrefix(prefix);
    m_services.fallbackPrefix = false; // the player's own choice
    ++m_prefixChanges;
    closePrefixWindows();
    m_session->usePrefix(prefix);
    if (m_services.shell) {
        m_services.shell->usePrefix(prefix, wineBinary);
    }
    if (!loadPrefix() && !m_loading) {
        showGameDirectoryDialog();
    }
}

void MainWindow::closePrefixWindows() {
    const std::initializer_list<std::pair<QWidget*, WindowItem>> windows = {
        {m_installedMods.data(), WindowItem::InstalledMods},
        {m_modInfoEditor.data(), WindowItem::ModInfoEditor},
        {m_compatibilityChecker.data(), WindowItem::CompatibilityChecker},
        {m_analyzer.data(), WindowItem::ModAnalyzer},
        {m_gameDirectoryDialog.data(), WindowItem::GameDirectory},
    };
    for (const auto& [window, item] : windows) {
        if (window) {
            setWindowMenuCheck(item, false);
            delete window;
        }
    }
    // A file the analyzer's Copy remembered lies in the old prefix.
    m_analyzerState.reset();
    m_modCommandsEnabled = false;
}

PrefixChooser* MainWindow::prefixChooser() const {
    return m_prefixChooser;
}

} // namespace pellor
