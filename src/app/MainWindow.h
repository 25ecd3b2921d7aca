// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/DetailsPanel.h"
#include "app/MainMenus.h"
#include "app/Operation.h"
#include "app/RescanOptions.h"
#include "ui/GameInUse.h"

#include <QMainWindow>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QProgressBar;
class QPushButton;
class QTimer;

namespace pellor {

class CompatibilityChecker;
class FileSystemService;
class GameDirectoryDialog;
class InstalledModsWindow;
class MainWindowContext;
class ModAnalyzer;
class ModInfoEditor;
class ModListView;
class ModOperations;
class PrefixChooser;
class Prompter;
class SecondaryWindows;
class Session;
class SingleInstanceLock;
struct AppServices;

// The main window: the mod list, the details panel, the three buttons and
// the menus. It owns the session the secondary windows see, and shows the
// operations ModOperations runs.
class MainWindow : public QMainWindow, public PanelLabels, public MainMenus {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 458;
    static constexpr int ClientHeight = 358;
    static constexpr int BannerHeight = DetailsPanel::BannerHeight;
    static constexpr const char* GameDirectoryNotFound = NoGameDirectory;

    explicit MainWindow(AppServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence; returns when start-up has ended (after the
    // modal change-directory dialog when it was needed).
    void runStartup();

    // A second copy of the program started while this one runs asks it,
    // through the lock that keeps it single, to come forward: the window
    // (and a box open over it) comes to the front.
    void hearSecondCopies(SingleInstanceLock& lock);
    void bringForward();

    // Works on this prefix from now on (the Wine program its launcher
    // records, if any, starts the game), remembers it for the next start,
    // and loads everything from it as start-up does. Refused while an
    // operation works.
    void usePrefix(const std::filesystem::path& prefix, const std::filesystem::path& wineBinary);

    // Shared state: what the session holds.
    Session& session() const { return *m_session; }
    const std::filesystem::path& prefix() const;
    // The game directory as a path text; the placeholder text while none is
    // known.
    std::string gameDirectory() const;
    // The game directory from now on, shown in the game file count's tooltip.
    void setGameDirectory(std::optional<std::string> directory);
    const std::string& pellorDirectory() const;
    FileSystemService& fileSystem();
    Prompter& prompter();
    std::int32_t gameFileCount() const { return m_gameFileCount; }

    void rescanModLibrary(RescanOptions options = {});
    void showSelectedMod();
    // The operations that write; each asks first, and its disk work runs on
    // a worker (operationFinished tells its end).
    ModOperations& operations() { return *m_operations; }
    void installSelectedMod();
    void uninstallSelectedMod();
    void uninstallAllMods();
    void removeSelectedMod();
    void makeNewModFolder();
    // Asks for an archive and adds it as a new mod folder.
    void addModFromArchive();
    // Adds each archive as a new mod folder; the last one added is selected.
    void addModsFromArchives(const QStringList& archives);
    void openWithShell(const std::string& target);
    void endProcess();

    // The mod list. The selected mod: empty with none selected.
    QString selectedModText() const;
    // What the list shows, line by line: the mods, or its empty text alone.
    QStringList modNames() const;
    // The library holds no mod: the list shows its empty text, whatever a
    // mod folder of the same name may be called.
    bool showsNoModsLine() const;
    // Selects the mod of exactly this name (runs showSelectedMod when the
    // selection changes); false when there is none.
    bool selectMod(const QString& text);

    // The secondary windows while they are open; the installed mods
    // window loaded (hidden) when it is not.
    InstalledModsWindow* loadInstalledMods();
    InstalledModsWindow* installedModsWindow() const;
    GameDirectoryDialog* gameDirectoryDialog() const;
    PrefixChooser* prefixChooser() const;
    ModInfoEditor* modInfoEditor() const;
    CompatibilityChecker* compatibilityChecker() const;
    ModAnalyzer* analyzerWindow() const;
    // The analyzer: shown, its tree rebuilt, given the focus.
    void showAnalyzer();

    // The banner and the layout that makes room for it are shown.
    bool bannerLayout() const { return m_bannerShown; }
    bool scrollFlag() const { return m_scrollFlag; }
    const PanelCaptions& panelCaptions() const;

    // Controls; each keeps its layout name as its objectName (lstMods ...).
    QWidget* central = nullptr;
    ModListView* modList = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr; // beside the bar while an operation works
    QPushButton* refreshButton = nullptr;
    QPushButton* installButton = nullptr;
    QPushButton* uninstallButton = nullptr;
    QTimer* selectionTimer = nullptr;

signals:
    // The details panel showed a mod: the editor's preview follows.
    void panelFilled(const PanelCaptions& captions);
    // An operation's request has ended (see ModOperations::finished).
    void operationFinished(pellor::Operation operation);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class OperationsView; // how the window shows the operations
    friend class OperationsView;

    void buildControls();
    void connectMenus();
    void applyLayout(bool banner);
    void setModListHeight(int height);
    // The bar takes the space below the list, which gets shorter by its
    // height; with Cancel beside it while an operation works.
    void showProgressBar(bool withCancel);
    void hideProgressBar();
    void placeProgressBar(int bannerHeight);
    // The commands that write, on or off.
    void enableWriting(bool on);
    // Enables modList, refreshButton, installButton and uninstallButton.
    void enableModCommands();
    void countGameFiles(bool inSteps, bool showProgress);
    // The last count in its label: a quiet rescan counts without showing,
    // and an uninstall shows what it gave back.
    void showGameFileCount();
    void showModMenuAt(const QPoint& posInViewport, const QPoint& globalPos);
    // Escape while an operation works: Cancel is pressed.
    bool cancelByKey(const QKeyEvent* key);
    void showPendingSelection();
    void updateLaunchGameItem();
    void launchGame();
    void openSelectedModReadme();
    // Takes the prefix's game directory (the one chosen last in it while
    // that holds the game, else the registry's), makes the program folders,
    // lists the mods and counts the game files; false when the game
    // directory is not found.
    bool loadPrefix();
    // Makes the program directory and its mods folder where they are
    // missing, saying what kept them from being made.
    void makeProgramFolders();
    void takeGameDirectory(const std::string& directory);
    // The game folder the prefix's launcher records, as a Windows text, when
    // it holds the game.
    std::optional<std::string> launcherGameDirectory();
    // The tooltip of the game file count: the game and the prefix in use.
    void showGameInUse();

    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<MainWindowContext> m_windowContext; // what the secondary windows see
    std::unique_ptr<DetailsPanel> m_panel;
    std::unique_ptr<SecondaryWindows> m_windows;
    std::unique_ptr<OperationsView> m_operationsView;
    std::unique_ptr<ModOperations> m_operations;
    std::int32_t m_gameFileCount = 0; // files in the game folders at the last count
    // The program directory and its mods folder wait for a game directory
    // to be chosen in a fallback prefix without the game.
    bool m_programFoldersWaiting = false;
    bool m_bannerShown = false;
    bool m_scrollFlag = false;
    bool m_loading = false;
    bool m_clickPending = false;
    bool m_inPanel = false;
    bool m_filling = false; // the list is rebuilt: its scroll is no player's
    int m_listHeight = 316;
    int m_barListHeight = 0; // modList' height while the bar is not shown
    bool m_barWithCancel = false;
    int m_prefixChanges = 0;     // how often usePrefix moved to a prefix
    bool m_closePending = false; // closed while an operation worked: ends once it has stopped
    // A scan found mods since the prefix was loaded: the mod commands are on.
    bool m_modCommandsEnabled = false;
};

} // namespace pellor
