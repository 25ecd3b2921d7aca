// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace pellor {

// The secondary windows whose menu items carry a check mark while open.
enum class WindowItem {
    GameDirectory,
    PrefixChooser,
    InstalledMods,
    CompatibilityChecker,
    ModInfoEditor,
    ModAnalyzer,
    About,
    Readme,
    Changes,
};

// The main window's menus and their items, each with its layout name as its
// objectName (menuSelector, modChangeA2Directory ...). What an item does
// the window connects.
struct MainMenus {
    // Puts the menus into the bar.
    static MainMenus build(QMenuBar* bar);
    // A window's own keys stay its own: see installOwnWindowShortcuts.
    static void keepShortcutsToTheirWindow(QWidget* window, QMenuBar* bar);

    QAction* windowItem(WindowItem item) const;
    // The mark of an open window; checkable only while checked, so that
    // choosing the item never toggles the mark on its own.
    void setWindowCheck(WindowItem item, bool checked) const;

    QMenu* managerMenu = nullptr;
    QAction* changeGameDirectoryItem = nullptr;
    QAction* choosePrefixItem = nullptr;
    QAction* installedModsItem = nullptr;
    QAction* uninstallAllItem = nullptr;
    QMenu* launchMenu = nullptr;
    QAction* launchGameItem = nullptr;
    QAction* openGameFolderItem = nullptr;
    QAction* openPellorFolderItem = nullptr;
    QAction* armadaUniverseItem = nullptr;
    QAction* armadaFleetCommandItem = nullptr;
    QAction* modCentralItem = nullptr;
    QAction* quitItem = nullptr;
    QMenu* modMenu = nullptr;
    QAction* compatibilityItem = nullptr;
    QAction* editModInfoItem = nullptr;
    QAction* analyzeModItem = nullptr;
    QMenu* currentModMenu = nullptr;
    QAction* installItem = nullptr;
    QAction* refreshItem = nullptr;
    QAction* uninstallItem = nullptr;
    QAction* modReadmeItem = nullptr;
    QAction* removeModItem = nullptr;
    QAction* newFolderItem = nullptr;
    QAction* addArchiveItem = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* aboutItem = nullptr;
    QAction* readmeItem = nullptr;
    QAction* changesItem = nullptr;
};

} // namespace pellor
