// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ModOperations.h"
#include "app/RescanOptions.h"
#include "core/WriteLock.h"
#include "platform/WinePrefixes.h"
#include "ui/Labels.h"
#include "windows/WindowContext.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;

namespace pellor {

class Prompter;
class Shell;
class SingleInstanceLock;
class InstalledModsWindow;
class GameDirectoryDialog;
class ModInfoEditor;
class CompatibilityChecker;
class AboutDialog;
class ChangesDialog;
class ReadmeWindow;
class ModAnalyzer;
class PrefixChooser;
class SoundPlayer;
class SecondaryWindow;
class MainWindowContext;
class ModListView;
class Session;
class FileSystemService;
struct AnalyzerState;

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

// What the main window needs from its surroundings; tests pass their own.
struct AppServices {
    std::filesystem::path prefix;
    // Pellor fell back to ~/.wine on its own: nobody named or chose it.
    // Without the game there, Pellor makes its folders in it only once a
    // game directory is chosen.
    bool fallbackPrefix = false;
    Prompter* prompter = nullptr;
    Shell* shell = nullptr;
    SoundPlayer* sound = nullptr; // none: the beep stands in for every sound
    // Ends the process at once (Quit, closing the main window, starting the
    // game). Defaults to leaving the event loop.
    std::function<void()> endProcess;
    // How long a writing operation waits for another Pellor to finish.
    std::chrono::milliseconds writeLockWait = DirectoryLock::DefaultWait;
    // How seldom at most the game file count is repainted while start-up
    // counts: a screen frame.
    std::chrono::milliseconds countFrame = std::chrono::milliseconds(16);
    // Asks for the archive "Add mod from archive" adds; an empty text when
    // the player cancels. Defaults to the open-file dialog.
    std::function<QString(QWidget* parent)> chooseArchive;
    // The prefixes the player's launchers keep. Defaults to discovery under
    // the home folder.
    std::function<std::vector<FoundPrefix>()> discoverPrefixes;
    // The prefix the player chose last, and keeping a new choice. Default to
    // the user's configuration folder.
    std::function<std::optional<std::filesystem::path>()> rememberedPrefix;
    std::function<void(const std::filesystem::path&)> rememberPrefix;
    // The game directory the player chose last in a prefix, and keeping a
    // new choice for it. Default to the user's configuration folder.
    std::function<std::optional<std::string>(const std::filesystem::path& prefix)>
        rememberedGameDirectory;
    std::function<void(const std::filesystem::path& prefix, const std::string& directory)>
        rememberGameDirectory;
    // Asks for the folder "Other Folder..." of the prefix chooser takes; an
    // empty text when the player cancels. Defaults to the folder dialog.
    std::function<QString(QWidget* parent)> chooseFolder;
    // Runs on the worker before each operation's disk work; tests hold the
    // work there to act while it runs.
    std::function<void()> workStarts;
};

class MainWindow : public QMainWindow, public ModInfoLabels, public OperationView {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 458;
    static constexpr int ClientHeight = 358;
    static constexpr int BannerHeight = 89;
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
    // install, uninstall or removal runs.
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
    Prompter& prompter() { return *m_services.prompter; }
    Shell& shell() { return *m_services.shell; }
    SoundPlayer* sound() const { return m_services.sound; }
    std::int32_t gameFileCount() const { return m_gameFileCount; }

    // Public operations.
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
    // The lock every writing operation holds for its whole run (its own or a
    // secondary window's); an operation started inside another shares the
    // outer one's. Null after a warning box when another Pellor writes.
    std::shared_ptr<WriteLock> lockForWriting(WriteActivity activity, const QString& mod);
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

    // The installed mods window, loaded (hidden) when it is not.
    InstalledModsWindow* loadInstalledMods();
    InstalledModsWindow* installedModsWindow() const;
    GameDirectoryDialog* gameDirectoryDialog() const;
    PrefixChooser* prefixChooser() const;
    ModInfoEditor* modInfoEditor() const;
    CompatibilityChecker* compatibilityChecker() const;
    // The analyzer: shown, its tree rebuilt, given the focus.
    void showAnalyzer();
    ModAnalyzer* analyzerWindow() const;

    // The banner and the layout that makes room for it are shown.
    bool bannerLayout() const { return m_bannerShown; }
    bool scrollFlag() const { return m_scrollFlag; }
    const PanelCaptions& panelCaptions() const { return m_panelCaptions; }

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
    void buildControls();
    void buildMenus();
    void applyLayout(bool banner);
    void setModListHeight(int height);
    void countGameFiles(bool inSteps, bool showProgress);
    // The last count in its label: a quiet rescan counts without showing,
    // and an uninstall shows what it gave back.
    void showGameFileCount();
    void showModMenuAt(const QPoint& posInViewport, const QPoint& globalPos);
    // How the window shows the operations.
    void showAsking(Operation operation) override;
    void showWorking(Operation operation) override;
    void showPhase(Operation operation, EnginePhase phase) override;
    void showProgress(int percent) override;
    void showIdle(Operation operation) override;
    void rescan(RescanOptions options) override { rescanModLibrary(options); }
    std::int64_t shownModFileCount() const override { return m_modFileCount; }
    QString chooseArchive() override;
    // The button whose caption tells the operation's phases; none for the
    // others.
    QPushButton* captionButton(Operation operation) const;
    // The commands that write, on or off.
    void enableWriting(bool on);
    // Keeps the five captions and shows them in the panel.
    void showPanelCaptions(PanelCaptions captions);
    // The bar takes the space below the list, which gets shorter by its
    // height; with Cancel beside it while an operation works.
    void showProgressBar(bool withCancel);
    void hideProgressBar();
    void placeProgressBar(int bannerHeight);
    void showPendingSelection();
    void updateLaunchGameItem();
    void launchGame();
    void showGameDirectoryDialog();
    // Takes the prefix's game directory (the one chosen last in it while
    // that holds the game, else the registry's), makes the program folders,
    // lists the mods and counts the game files; false when the game
    // directory is not found.
    bool loadPrefix();
    // Makes the program directory and its mods folder where they are
    // missing, saying what kept them from being made.
    void makeProgramFolders();
    // At start-up, when the prefix lacks the game: the chooser, modal, when
    // discovery finds another prefix that holds it.
    void offerPrefixesHoldingTheGame();
    void showPrefixChooser();
    // From the start-up dialog: the chooser, modal over it.
    void showPrefixChooserAtStartup();
    // The tooltip of the game file count: the game and the prefix in use.
    void showGameInUse();
    PrefixChooser* makePrefixChooser(std::vector<FoundPrefix> found);
    // The windows that show what one prefix holds go before another is used.
    void closePrefixWindows();
    GameDirectoryDialog* makeGameDirectoryDialog(bool atStartup);
    void showInstalledMods();
    void openSelectedModReadme();
    void showModInfoEditor();
    void showCompatibilityChecker();
    // The Help menu's three windows.
    void connectHelpMenu();
    void showAbout();
    void showReadme();
    void showChanges();
    QAction* windowMenuItem(WindowItem item) const;
    void setWindowMenuCheck(WindowItem item, bool checked);
    // Enables modList, refreshButton, installButton and uninstallButton.
    void enableModCommands();
    // The item's check mark goes when the window closes.
    void uncheckWhenClosed(SecondaryWindow* window, WindowItem item);

    AppServices m_services;
    std::unique_ptr<Session> m_session;
    std::int32_t m_gameFileCount = 0; // files in the game folders at the last count
    // Known files of the mod the panel shows, none while it shows no mod;
    // the install's and uninstall's progress goes up to it.
    std::int64_t m_modFileCount = 0;
    // What the panel's five value labels show; as makeModInfoLabels leaves them
    // at first, only the heading.
    PanelCaptions m_panelCaptions{{}, {}, {}, QStringLiteral("Comments:"), {}};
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
    int m_barListHeight = 0;     // modList' height while the bar is not shown
    int m_prefixChanges = 0;     // how often usePrefix moved to a prefix
    bool m_closePending = false; // closed while an operation worked: ends once it has stopped
    bool m_barWithCancel = false;
    std::unique_ptr<ModOperations> m_operations;
    std::unique_ptr<MainWindowContext> m_windowContext; // what the secondary windows see
    // A scan found mods since the prefix was loaded: the mod commands are on.
    bool m_modCommandsEnabled = false;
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

public:
    // Controls; each keeps its layout name as its objectName (lstMods ...).
    QWidget* central = nullptr;
    QLabel* modPicture = nullptr;
    QLabel* invalidPictureLabel = nullptr;
    ModListView* modList = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr; // beside the bar while an operation works
    QPushButton* refreshButton = nullptr;
    QPushButton* installButton = nullptr;
    QPushButton* uninstallButton = nullptr;
    QLabel* statsLabel = nullptr;
    QLabel* gameFileCountCaption = nullptr;
    QLabel* gameFileCountLabel = nullptr;
    QLabel* modFileCountLabel = nullptr;
    QLabel* modSizeLabel = nullptr;
    QTimer* selectionTimer = nullptr;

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
