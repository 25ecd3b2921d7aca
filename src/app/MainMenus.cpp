// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainMenus.h"

#include "platform/WinePrefixes.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace pellor {

namespace {

// Qt keeps a window's shortcuts working while one of its tool windows is
// active, and every secondary window is one: Delete in the analyzer asked to
// remove the mod selected here, Alt+M in the editor opened the Mod menu in
// place of the editor's own "&Make". A key typed in another window that is
// one of the main window's shortcuts is that window's ordinary key; one that
// opens a menu of the menu bar finds the bar disabled for that key, so that
// the other window's own mnemonic still works.
class OwnWindowShortcuts : public QObject {
public:
    // As a child of the window, the filter is deleted with it, and Qt then drops it from the
    // application. The bar is used without a check and has to live as long as the window.
    OwnWindowShortcuts(QWidget* window, QMenuBar* bar)
        : QObject(window), m_window(window), m_bar(bar) {}

protected:
    // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting the event makes
    // the key arrive as an ordinary key press; leaving it alone lets the shortcut search go on.
    // Other kinds of event pass through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) {
            return false;
        }
        const auto* widget = qobject_cast<QWidget*>(watched);
        // Keys typed in the main window itself keep working as shortcuts, and receivers that are
        // not widgets are passed over.
        if (!widget || widget->window() == m_window) {
            return false;
        }
        // Includes the modifiers, so Ctrl+M and a plain M are different keys here.
        const QKeySequence typed(static_cast<QKeyEvent*>(event)->keyCombination());
        // The search goes down through all descendants, which is how it reaches items inside menus
        // and submenus. An item's enabled state plays no part: its key is kept from the main
        // window either way.
        for (const QAction* action : m_window->findChildren<QAction*>()) {
            if (!action->shortcut().isEmpty() && action->shortcut() == typed) {
                event->accept();
                // Stops the override event here, already accepted; the key press that follows
                // still reaches the other window.
                return true;
            }
        }
        for (const QAction* menu : m_bar->actions()) {
            // Example: Alt+M typed in another window equals the mnemonic of "&Mod", so the bar is
            // disabled while Qt looks for a match. The enabled test keeps a bar that is already
            // disabled from being switched on by the timer below.
            if (m_bar->isEnabled() && QKeySequence::mnemonic(menu->text()) == typed) {
                m_bar->setEnabled(false);
                // Runs once control is back in the event loop, after this key has been matched.
                // With the bar as context, the call is dropped if the bar is deleted first.
                QTimer::singleShot(0, m_bar, [bar = m_bar] { bar->setEnabled(true); });
            }
        }
        // The event is not accepted in the mnemonic case, because the other window's own mnemonic
        // is found by the same shortcut search.
        return false;
    }

private:
    QWidget* m_window;
    QMenuBar* m_bar;
};

// Adds an item to the menu, which owns it. Without a shortcut argument the sequence is empty and
// the item can be reached only through its menu or its mnemonic.
QAction* makeAction(QMenu* menu, const char* name, const QString& caption,
                    const QKeySequence& shortcut = {}) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The key works wherever the focus is in the main window, and in its tool windows too,
        // which is why OwnWindowShortcuts is needed.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return action;
}

} // namespace

// Creates menus and items in the order they appear. Qt's parents own them; the returned struct
// holds plain pointers, so copying it is cheap and its pointers are good only while the bar's
// menus exist.
MainMenus MainMenus::build(QMenuBar* bar) {
    MainMenus m;
    // Keeps the bar a widget inside the window, even on platforms that have a global menu bar.
    bar->setNativeMenuBar(false);

    m.managerMenu = bar->addMenu(QStringLiteral("Mana&ger"));
    m.managerMenu->setObjectName(QStringLiteral("menuSelector"));
    // Each shortcut in these menus is used once. Qt treats a key shared by two enabled items of a
    // window as ambiguous and triggers neither, so a new item needs an unused key.
    m.changeGameDirectoryItem =
        makeAction(m.managerMenu, "modChangeA2Directory", QStringLiteral("C&hange A2 Directory"),
                   Qt::CTRL | Qt::Key_H);
    m.choosePrefixItem = makeAction(m.managerMenu, "menuManagerChoosePrefix",
                                    QStringLiteral("Choose &Wine prefix..."), Qt::CTRL | Qt::Key_P);
    // On Windows the game is the system's own: there is no prefix to choose.
    m.choosePrefixItem->setVisible(HostHasWinePrefixes);
    m.installedModsItem =
        makeAction(m.managerMenu, "menuManagerCheckInstalledMods",
                   QStringLiteral("Check currently installed mo&ds"), Qt::CTRL | Qt::Key_D);
    m.uninstallAllItem =
        makeAction(m.managerMenu, "menuManagerUninstallAll", QStringLiteral("Uninstall &all mods"));
    // addSeparator returns the separator's action, which is named like the items.
    m.managerMenu->addSeparator()->setObjectName(QStringLiteral("menuSelectorSeparator1"));
    m.launchMenu = m.managerMenu->addMenu(QStringLiteral("&Launch"));
    m.launchMenu->setObjectName(QStringLiteral("menuManagerLaunch"));
    m.launchGameItem = makeAction(m.launchMenu, "menuManagerLaunchA2", QStringLiteral("&Armada II"),
                                  Qt::CTRL | Qt::Key_A);
    m.launchMenu->addSeparator()->setObjectName(QStringLiteral("menuManagerLaunchSeparator1"));
    m.openGameFolderItem =
        makeAction(m.launchMenu, "menuManagarLaunchA2Dir", QStringLiteral("A&rmada II Directory"));
    m.openPellorFolderItem =
        makeAction(m.launchMenu, "menuManagerLaunchPellorDir", QStringLiteral("&Pellor Directory"));
    m.launchMenu->addSeparator()->setObjectName(QStringLiteral("menuManagerLaunchSeparator2"));
    m.armadaUniverseItem =
        makeAction(m.launchMenu, "menuManagerLaunchAU", QStringLiteral("Armada &Universe"));
    m.armadaFleetCommandItem =
        makeAction(m.launchMenu, "menuManagerLaunchAFC", QStringLiteral("Armada &Fleet Command"));
    m.modCentralItem =
        makeAction(m.launchMenu, "menuManagerLaunchModCentral", QStringLiteral("Mod&Central"));
    m.managerMenu->addSeparator()->setObjectName(QStringLiteral("menuManagerSeparator2"));
    m.quitItem = makeAction(m.managerMenu, "menuQuit", QStringLiteral("&Quit"));

    m.modMenu = bar->addMenu(QStringLiteral("&Mod"));
    m.modMenu->setObjectName(QStringLiteral("menuMod"));
    m.compatibilityItem = makeAction(m.modMenu, "menuModCompatablility",
                                     QStringLiteral("&Check Compatability"), Qt::CTRL | Qt::Key_C);
    m.editModInfoItem = makeAction(m.modMenu, "menuModEdit",
                                   QStringLiteral("&Edit ModInfo.txt file"), Qt::CTRL | Qt::Key_E);
    m.analyzeModItem = makeAction(m.modMenu, "menuModAnalyzeMod",
                                  QStringLiteral("Analy&ze Mod Files"), Qt::CTRL | Qt::Key_Z);
    m.modMenu->addSeparator()->setObjectName(QStringLiteral("menuModSeparator1"));
    m.currentModMenu = m.modMenu->addMenu(QStringLiteral("Current Mod"));
    m.currentModMenu->setObjectName(QStringLiteral("menuModCurrentMod"));
    m.installItem = makeAction(m.currentModMenu, "menuModInstall", QStringLiteral("&Install Mod"),
                               Qt::CTRL | Qt::Key_I);
    m.refreshItem = makeAction(m.currentModMenu, "menuModRefreshModList",
                               QStringLiteral("&Refresh Mod List"), Qt::CTRL | Qt::Key_R);
    m.uninstallItem = makeAction(m.currentModMenu, "menuModUninstall",
                                 QStringLiteral("&Uninstall Mod"), Qt::CTRL | Qt::Key_U);
    m.modReadmeItem = makeAction(m.currentModMenu, "menuModCurrentModViewReadme",
                                 QStringLiteral("Vie&w mod's readme"), Qt::CTRL | Qt::Key_W);
    m.removeModItem = makeAction(m.currentModMenu, "menuModCurrentModRemoveMod",
                                 QStringLiteral("Rem&ove mod"), Qt::Key_Delete);
    m.modMenu->addSeparator()->setObjectName(QStringLiteral("menuModSeparator3"));
    m.newFolderItem = makeAction(m.modMenu, "menuModMakeNewFolder",
                                 QStringLiteral("&Make new mod folder"), Qt::CTRL | Qt::Key_M);
    m.addArchiveItem = makeAction(m.modMenu, "menuModAddFromArchive",
                                  QStringLiteral("&Add mod from archive..."), Qt::CTRL | Qt::Key_O);

    m.helpMenu = bar->addMenu(QStringLiteral("&Help"));
    m.helpMenu->setObjectName(QStringLiteral("menuHelp"));
    m.aboutItem = makeAction(m.helpMenu, "menuHelpAbout", QStringLiteral("&About"), Qt::Key_F1);
    m.readmeItem = makeAction(m.helpMenu, "menuHelpViewReadme", QStringLiteral("&View Readme"),
                              Qt::CTRL | Qt::Key_V);
    m.helpMenu->addSeparator()->setObjectName(QStringLiteral("menuHelpSeperator1"));
    m.changesItem = makeAction(m.helpMenu, "menuHelpChanges",
                               QStringLiteral("Changes from &last release"), Qt::CTRL | Qt::Key_L);
    // The default item is bold only in the list's pop-up.
    QObject::connect(m.currentModMenu, &QMenu::aboutToHide, m.currentModMenu,
                     [menu = m.currentModMenu] { menu->setDefaultAction(nullptr); });
    return m;
}

// The filter sits on the application because the keys in question go to other windows. The
// application object must exist by now, and one call per window is enough, since each call adds
// another filter.
void MainMenus::keepShortcutsToTheirWindow(QWidget* window, QMenuBar* bar) {
    QCoreApplication::instance()->installEventFilter(new OwnWindowShortcuts(window, bar));
}

// Maps a window to the item that opens it. There is no default label, so compilers that check
// switches over enums can report a WindowItem added without a case; a value outside the list gives
// null.
QAction* MainMenus::windowItem(WindowItem item) const {
    switch (item) {
    case WindowItem::GameDirectory:
        return changeGameDirectoryItem;
    case WindowItem::PrefixChooser:
        return choosePrefixItem;
    case WindowItem::InstalledMods:
        return installedModsItem;
    case WindowItem::CompatibilityChecker:
        return compatibilityItem;
    case WindowItem::ModInfoEditor:
        return editModInfoItem;
    case WindowItem::ModAnalyzer:
        return analyzeModItem;
    case WindowItem::About:
        return aboutItem;
    case WindowItem::Readme:
        return readmeItem;
    case WindowItem::Changes:
        return changesItem;
    }
    return nullptr;
}

void MainMenus::setWindowCheck(WindowItem item, bool checked) const {
    // With no item for the window there is nothing to mark.
    if (QAction* action = windowItem(item)) {
        // Checkable only while checked, so that choosing the item never
        // toggles the mark on its own.
        action->setCheckable(checked);
        // Comes after setCheckable, as a mark shows only on a checkable action. On closing, both
        // are turned off and the item is a plain one again.
        action->setChecked(checked);
    }
}

} // namespace pellor
