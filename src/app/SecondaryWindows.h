// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/MainMenus.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace pellor {

class AboutDialog;
class ChangesDialog;
class CompatibilityChecker;
class GameDirectoryDialog;
class InstalledModsWindow;
class ModAnalyzer;
class ModInfoEditor;
class PrefixChooser;
class ReadmeWindow;
class SecondaryWindow;
class WindowContext;
struct AnalyzerState;
struct FoundPrefix;

// The main window's secondary windows: each made on first use and brought
// forward while it is open, its menu item checked meanwhile. What a window
// asks of the main window comes out as this object's signals.
class SecondaryWindows : public QObject {
    Q_OBJECT

public:
    struct Services {
        // The prefixes the player's launchers keep.
        std::function<std::vector<FoundPrefix>()> discoverPrefixes;
        // The folder "Other Folder..." of the prefix chooser takes.
        std::function<QString(QWidget* parent)> chooseFolder;
        // The prefix in use, which the chooser marks.
        std::function<std::filesystem::path()> prefix;
    };

    SecondaryWindows(WindowContext& context, QWidget& owner, const MainMenus& menus,
                     Services services);
    // The windows that see the context go while it is still there.
    ~SecondaryWindows() override;

    void showGameDirectoryDialog();
    // The dialog of start-up is modal and ends the program when closed.
    GameDirectoryDialog* makeGameDirectoryDialog(bool atStartup);
    void showPrefixChooser();
    // From the start-up dialog: the chooser, modal over it.
    void showPrefixChooserAtStartup();
    // At start-up, when the prefix lacks the game: the chooser, modal, when
    // discovery finds another prefix that holds it; returns once it closed.
    void offerPrefixesHoldingTheGame();
    // The windows that show what one prefix holds go before another is used.
    void closePrefixWindows();
    void showInstalledMods();
    // The installed mods window, made (hidden) when it is not there.
    InstalledModsWindow* loadInstalledMods();
    // The analyzer: shown, its tree rebuilt, given the focus.
    void showAnalyzer();
    void showModInfoEditor();
    void showCompatibilityChecker();
    void showAbout();
    void showReadme();
    void showChanges();

    // Each window while it is there; null otherwise.
    InstalledModsWindow* installedMods() const;
    GameDirectoryDialog* gameDirectoryDialog() const;
    PrefixChooser* prefixChooser() const;
    ModInfoEditor* modInfoEditor() const;
    CompatibilityChecker* compatibilityChecker() const;
    ModAnalyzer* analyzer() const;

signals:
    // A window chose a mod: the main list selects it.
    void modChosen(const QString& name);
    // The editor wrote ModInfo.txt, or came forward: the panel shows the mod again.
    void modInfoChanged();
    void gameDirectoryChosen(const std::string& directory);
    void prefixChosen(const std::filesystem::path& prefix, const std::filesystem::path& wine);
    // The start-up dialog was closed without a directory: Pellor ends.
    void endRequested();

private:
    PrefixChooser* makePrefixChooser(std::vector<FoundPrefix> found);
    // The item's check mark goes when the window closes.
    void uncheckWhenClosed(SecondaryWindow* window, WindowItem item);

    WindowContext& m_context;
    QWidget& m_owner;
    const MainMenus& m_menus;
    Services m_services;
    QPointer<InstalledModsWindow> m_installedMods;
    QPointer<GameDirectoryDialog> m_gameDirectoryDialog;
    QPointer<PrefixChooser> m_prefixChooser;
    QPointer<ModInfoEditor> m_modInfoEditor;
    QPointer<CompatibilityChecker> m_compatibilityChecker;
    QPointer<AboutDialog> m_about;
    QPointer<ReadmeWindow> m_readme;
    QPointer<ChangesDialog> m_changes;
    QPointer<ModAnalyzer> m_analyzer;
    std::unique_ptr<AnalyzerState> m_analyzerState; // outlives the window
};

} // namespace pellor
