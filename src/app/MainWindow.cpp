// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"

#include "app/AppServices.h"
#include "app/GameLauncher.h"
#include "app/MainWindowContext.h"
#include "app/ModOperations.h"
#include "app/SecondaryWindows.h"
#include "core/ArchiveImport.h"
#include "core/DllOverrides.h"
#include "core/FileSystemService.h"
#include "core/FolderFiles.h"
#include "core/GameFolders.h"
#include "core/GameLocation.h"
#include "core/ModLibrary.h"
#include "platform/PrefixFolders.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"
#include "platform/WinePrefixes.h"
#include "session/Session.h"
#include "settings/PrefixSetting.h"
#include "ui/Appearance.h"
#include "ui/ModListView.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"
#include "ui/WebAddresses.h"
#include "ui/WindowFreeze.h"
#include "ui/text/EngineTexts.h"
#include "windows/GameDirectoryDialog.h"
#include "windows/InstalledModsWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace pellor {

namespace {

// On Windows the installer makes the program directory; on a fresh prefix
// nothing has, so start-up makes every missing level of it and its mods
// folder. The first failure is returned.
Status makeMissingFolders(FileSystemService& fs, const std::string& pellorDirectory) {
    const std::string mods = pellorDirectory + "\\mods";
    for (std::size_t end = mods.find('\\'); end != std::string::npos;) {
        end = mods.find('\\', end + 1);
        const std::string level = mods.substr(0, end);
        if (fs.folderTest(level).empty()) {
            if (Status made = fs.makeFolder(level); !made) {
                return made;
            }
        }
    }
    return Status::success();
}

} // namespace

// How the window shows the operations ModOperations runs: the button that
// started one tells its phases, the bar its progress, Cancel beside it.
class MainWindow::OperationsView final : public OperationView {
public:
    explicit OperationsView(MainWindow& w) : m_w(w) {}

    void showAsking(Operation operation) override;
    void showWorking(Operation operation) override;
    void showPhase(Operation operation, EnginePhase phase) override;
    void showProgress(int percent) override;
    void showIdle(Operation operation) override;
    void rescan(RescanOptions options) override { m_w.rescanModLibrary(options); }
    void showSelectedMod() override { m_w.showSelectedMod(); }
    void showGameFileCount() override { m_w.showGameFileCount(); }
    std::int64_t shownModFileCount() const override { return m_w.m_panel->modFileCount(); }
    QString chooseArchive() override;

private:
    // The button whose caption tells the operation's phases; none for the
    // others.
    QPushButton* captionButton(Operation operation) const;
    MainWindow& m_w;
};

MainWindow::MainWindow(AppServices services, QWidget* parent)
    : QMainWindow(parent), m_services(std::make_unique<AppServices>(std::move(services))) {
    AppServices& s = *m_services;
    Session::Services sessionServices{s.prompter, s.shell, s.sound};
    if (s.writeLockWait) {
        sessionServices.writeLockWait = *s.writeLockWait;
    }
    m_session = std::make_unique<Session>(s.prefix, sessionServices);
    m_windowContext = std::make_unique<MainWindowContext>(*m_session, *this);
    if (!s.discoverPrefixes) {
        s.discoverPrefixes = [] {
            return pellor::discoverPrefixes(homeFolder(), discoveredGame);
        };
    }
    if (!s.rememberedPrefix) {
        s.rememberedPrefix = [] {
            return pellor::rememberedPrefix();
        };
    }
    if (!s.rememberPrefix) {
        s.rememberPrefix = [](const std::filesystem::path& p) {
            pellor::rememberPrefix(p);
        };
    }
    if (!s.rememberedGameDirectory) {
        s.rememberedGameDirectory = [](const std::filesystem::path& p) {
            return pellor::rememberedGameDirectory(p);
        };
    }
    if (!s.rememberGameDirectory) {
        s.rememberGameDirectory = [](const std::filesystem::path& p, const std::string& directory) {
            pellor::rememberGameDirectory(p, directory);
        };
    }
    setObjectName(QStringLiteral("frmSelector"));
    setWindowTitle(QStringLiteral("Pellor"));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildControls();
    static_cast<MainMenus&>(*this) = MainMenus::build(menuBar());
    MainMenus::keepShortcutsToTheirWindow(this, menuBar());
    m_windows = std::make_unique<SecondaryWindows>(
        *m_windowContext, *this, static_cast<const MainMenus&>(*this),
        SecondaryWindows::Services{s.discoverPrefixes, s.chooseFolder, [this] {
                                       return prefix();
                                   }});
    connect(m_windows.get(), &SecondaryWindows::modChosen, this, &MainWindow::selectMod);
    connect(m_windows.get(), &SecondaryWindows::modInfoChanged, this, &MainWindow::showSelectedMod);
    connect(m_windows.get(), &SecondaryWindows::gameDirectoryChosen, this,
            &MainWindow::takeGameDirectory);
    connect(m_windows.get(), &SecondaryWindows::prefixChosen, this, &MainWindow::usePrefix);
    connect(m_windows.get(), &SecondaryWindows::endRequested, this, &MainWindow::endProcess);
    connectMenus();
    applyLayout(false);
    m_operationsView = std::make_unique<OperationsView>(*this);
    m_operations = std::make_unique<ModOperations>(*m_session, *m_operationsView, s.workStarts);
    connect(m_operations.get(), &ModOperations::finished, this, [this](Operation operation) {
        emit operationFinished(operation);
        if (m_closePending && !m_operations->running()) {
            m_closePending = false;
            endProcess();
        }
    });

    // Fires once, about a second after the window was made; a tick that
    // comes while start-up is still running waits for its end.
    selectionTimer = new QTimer(this);
    selectionTimer->setObjectName(QStringLiteral("timClickMod"));
    selectionTimer->setSingleShot(true);
    selectionTimer->setInterval(1000);
    connect(selectionTimer, &QTimer::timeout, this, &MainWindow::showPendingSelection);
    selectionTimer->start();
}

MainWindow::~MainWindow() {
    if (frozenWindow() == this) {
        thawWindow();
    }
    // The work stops before the window it reports to goes, and the windows
    // that see the context go while it is still there.
    m_operations.reset();
    m_windows.reset();
}

void MainWindow::buildControls() {
    central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);

    m_panel = std::make_unique<DetailsPanel>(*m_session, central);
    static_cast<PanelLabels&>(*this) = m_panel->labels();

    modList = new ModListView(central);
    modList->setObjectName(QStringLiteral("lstMods"));
    modList->setModel(&m_session->mods());
    modList->setSelectionModel(&m_session->selection());
    modList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    modList->setEnabled(false);
    modList->installEventFilter(this);
    modList->viewport()->installEventFilter(this);
    // Archives dropped onto the list are added as mods.
    modList->viewport()->setAcceptDrops(true);
    // The panel follows the selection, not the current row: a mouse press
    // makes its row current before it selects it, so that the current row
    // alone would show "no mod" for every click.
    connect(m_session.get(), &Session::selectedModChanged, this, [this] {
        if (!m_filling) {
            showSelectedMod();
        }
    });
    connect(modList, &QAbstractItemView::doubleClicked, this, [this] { installSelectedMod(); });
    connect(modList->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_filling) {
            m_scrollFlag = true;
        }
    });

    progressBar = new QProgressBar(central);
    progressBar->setObjectName(QStringLiteral("pgbPercent"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->hide();
    // Escape stops the work as the button does.
    cancelButton = new QPushButton(QStringLiteral("Cancel"), central);
    cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    cancelButton->setAutoDefault(false);
    cancelButton->setShortcut(Qt::Key_Escape);
    cancelButton->hide();
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        m_operations->cancel();
        cancelButton->setEnabled(false);
    });

    refreshButton = new QPushButton(QStringLiteral("&Refresh Mod List"), central);
    refreshButton->setObjectName(QStringLiteral("cmdRefresh"));
    installButton = new QPushButton(QStringLiteral("Install Mod"), central);
    installButton->setObjectName(QStringLiteral("cmdInstallMod"));
    uninstallButton = new QPushButton(QStringLiteral("Uninstall Mod"), central);
    uninstallButton->setObjectName(QStringLiteral("cmdUninstallMod"));
    for (QPushButton* button : {refreshButton, installButton, uninstallButton}) {
        button->setEnabled(false);
        button->setAutoDefault(false);
    }
    installButton->setDefault(true);
    connect(refreshButton, &QPushButton::clicked, this, [this] { rescanModLibrary({}); });
    connect(installButton, &QPushButton::clicked, this, [this] { installSelectedMod(); });
    connect(uninstallButton, &QPushButton::clicked, this, [this] { uninstallSelectedMod(); });
}

void MainWindow::connectMenus() {
    connect(managerMenu, &QMenu::aboutToShow, this, &MainWindow::updateLaunchGameItem);
    connect(changeGameDirectoryItem, &QAction::triggered, m_windows.get(),
            &SecondaryWindows::showGameDirectoryDialog);
    connect(choosePrefixItem, &QAction::triggered, m_windows.get(),
            &SecondaryWindows::showPrefixChooser);
    connect(installedModsItem, &QAction::triggered, m_windows.get(),
            &SecondaryWindows::showInstalledMods);
    connect(uninstallAllItem, &QAction::triggered, this, &MainWindow::uninstallAllMods);
    connect(launchGameItem, &QAction::triggered, this, &MainWindow::launchGame);
    connect(openGameFolderItem, &QAction::triggered, this,
            [this] { openWithShell(gameDirectory()); });
    connect(openPellorFolderItem, &QAction::triggered, this,
            [this] { openWithShell(pellorDirectory()); });
    connect(armadaUniverseItem, &QAction::triggered, this,
            [this] { openWithShell(armadaUniverseAddress()); });
    connect(armadaFleetCommandItem, &QAction::triggered, this,
            [this] { openWithShell(armadaFleetCommandAddress()); });
    connect(modCentralItem, &QAction::triggered, this,
            [this] { openWithShell(modCentralAddress()); });
    // While an operation works, Quit asks as closing does.
    connect(quitItem, &QAction::triggered, this, [this] {
        if (m_operations->running()) {
            close();
        } else {
            endProcess();
        }
    });
    connect(editModInfoItem, &QAction::triggered, m_windows.get(),
            &SecondaryWindows::showModInfoEditor);
    connect(compatibilityItem, &QAction::triggered, m_windows.get(),
            &SecondaryWindows::showCompatibilityChecker);
    connect(analyzeModItem, &QAction::triggered, this, &MainWindow::showAnalyzer);
    connect(installItem, &QAction::triggered, this, [this] { installSelectedMod(); });
    connect(refreshItem, &QAction::triggered, this, [this] { rescanModLibrary({}); });
    connect(uninstallItem, &QAction::triggered, this, [this] { uninstallSelectedMod(); });
    connect(modReadmeItem, &QAction::triggered, this, &MainWindow::openSelectedModReadme);
    connect(removeModItem, &QAction::triggered, this, [this] { removeSelectedMod(); });
    connect(newFolderItem, &QAction::triggered, this, &MainWindow::makeNewModFolder);
    connect(addArchiveItem, &QAction::triggered, this, &MainWindow::addModFromArchive);
    connect(aboutItem, &QAction::triggered, m_windows.get(), &SecondaryWindows::showAbout);
    connect(readmeItem, &QAction::triggered, m_windows.get(), &SecondaryWindows::showReadme);
    connect(changesItem, &QAction::triggered, m_windows.get(), &SecondaryWindows::showChanges);
}

// The window without and with the banner: control tops and the client
// height; horizontal places and sizes never change.
void MainWindow::applyLayout(bool banner) {
    const int d = banner ? BannerHeight : 0;
    struct Top {
        QWidget* widget;
        int top;
    };
    const Top tops[] = {
        {statsLabel, 4},          {gameFileCountCaption, 20}, {gameFileCountLabel, 32},
        {modFileCountLabel, 52},  {modSizeLabel, 72},         {makerCaption, 96},
        {makerValue, 108},        {descriptionCaption, 132},  {descriptionValue, 144},
        {otherHeadingValue, 204}, {otherValue, 216},          {versionCaption, 291},
        {versionValue, 304},
    };
    for (const Top& t : tops) {
        t.widget->move(t.widget->x(), t.top + d);
    }
    // The panel may change the layout while an operation works: the list
    // stays above the bar.
    modList->setGeometry(0, 4 + d, 253,
                         m_listHeight - (progressBar->isHidden() ? 0 : progressBar->height()));
    placeProgressBar(d);
    refreshButton->setGeometry(0, 324 + d, 253, 33);
    installButton->setGeometry(256, 324 + d, 101, 33);
    uninstallButton->setGeometry(360, 324 + d, 97, 33);

    const int clientHeight = ClientHeight + d;
    central->setFixedSize(ClientWidth, clientHeight);
    setFixedSize(ClientWidth, clientHeight + menuBar()->sizeHint().height());
}

void MainWindow::setModListHeight(int height) {
    modList->resize(modList->width(), height);
}

void MainWindow::placeProgressBar(int bannerHeight) {
    if (m_barWithCancel) {
        progressBar->setGeometry(0, 304 + bannerHeight, 176, 19);
        cancelButton->setGeometry(180, 303 + bannerHeight, 73, 21);
    } else {
        progressBar->setGeometry(0, 304 + bannerHeight, 252, 19);
    }
}

void MainWindow::showProgressBar(bool withCancel) {
    m_barListHeight = modList->height();
    m_barWithCancel = withCancel;
    placeProgressBar(m_bannerShown ? BannerHeight : 0);
    setModListHeight(m_barListHeight - progressBar->height());
    progressBar->setValue(0);
    progressBar->show();
    cancelButton->setEnabled(true);
    cancelButton->setVisible(withCancel);
    // Drawn at once, however soon the work ends.
    progressBar->repaint();
}

void MainWindow::hideProgressBar() {
    if (progressBar->isHidden()) {
        return;
    }
    progressBar->hide();
    cancelButton->hide();
    m_barWithCancel = false;
    placeProgressBar(m_bannerShown ? BannerHeight : 0);
    setModListHeight(m_barListHeight);
}

// Shared state.

const std::filesystem::path& MainWindow::prefix() const {
    return m_session->prefix();
}

std::string MainWindow::gameDirectory() const {
    return m_session->gameDirectoryText();
}

const std::string& MainWindow::pellorDirectory() const {
    return m_session->pellorDirectory();
}

FileSystemService& MainWindow::fileSystem() {
    return m_session->fileSystem();
}

Prompter& MainWindow::prompter() {
    return m_session->prompter();
}

const PanelCaptions& MainWindow::panelCaptions() const {
    return m_panel->captions();
}

void MainWindow::setGameDirectory(std::optional<std::string> directory) {
    m_session->setGameDirectory(std::move(directory));
    showGameInUse();
}

// A directory chosen in the dialog: the game in use from now on, kept for
// the prefix.
void MainWindow::takeGameDirectory(const std::string& directory) {
    // The work goes on in the game it began in: the choice waits for its end.
    if (m_session->refuseWhileWorking()) {
        return;
    }
    setGameDirectory(directory);
    m_services->rememberGameDirectory(prefix(), directory);
    if (m_programFoldersWaiting) {
        makeProgramFolders();
    }
    // Which mods are installed depends on the game they went into.
    rescanModLibrary(RescanOptions::listOnly());
}

void MainWindow::showGameInUse() {
    QString text = QStringLiteral("Game folder: ") + qs(gameDirectory());
    if (HostHasWinePrefixes) {
        text += QStringLiteral("\nWine prefix: ") + hostText(prefix());
        // What the game brings of Wine's own DLLs, which it starts with.
        QStringList dlls;
        if (m_session->gameDirectory()) {
            for (const std::string& dll : nativeGameDlls(fileSystem(), gameDirectory())) {
                dlls << qs(dll) + QStringLiteral(".dll");
            }
        }
        if (!dlls.isEmpty()) {
            text += QStringLiteral("\nThe game's own: ") + dlls.join(QStringLiteral(", "));
        }
    }
    gameFileCountLabel->setToolTip(text);
}

// The mod list.

QString MainWindow::selectedModText() const {
    return m_session->selectedMod();
}

QStringList MainWindow::modNames() const {
    return modList->showsEmptyText() ? QStringList{modList->emptyText()} : modList->rowTexts();
}

bool MainWindow::showsNoModsLine() const {
    return m_session->mods().isEmpty();
}

bool MainWindow::selectMod(const QString& text) {
    return m_session->selectMod(text);
}

void MainWindow::enableModCommands() {
    for (QWidget* control :
         std::initializer_list<QWidget*>{installButton, uninstallButton, refreshButton, modList}) {
        control->setEnabled(true);
    }
}

void MainWindow::enableWriting(bool on) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{installButton, uninstallButton, refreshButton}) {
        control->setEnabled(on);
    }
    for (QAction* action :
         {installItem, uninstallItem, refreshItem, removeModItem, newFolderItem, addArchiveItem,
          uninstallAllItem, changeGameDirectoryItem, choosePrefixItem, launchGameItem}) {
        action->setEnabled(on);
    }
}

void MainWindow::countGameFiles(bool inSteps, bool showProgress) {
    m_gameFileCount = 0;
    // The label steps by nine, but one repaint for each step would cost more
    // than the count: it is repainted at most once a frame.
    QElapsedTimer sincePaint;
    const auto& folders = gameFolders();
    const std::string game = gameDirectory();
    FileSystemService& fs = fileSystem();
    FolderFiles files;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (showProgress) {
            progressBar->setValue(static_cast<int>(100 * (i + 1) / folders.size()));
        }
        // A folder that cannot be read counts nothing.
        (void)fs.listFiles(game + "\\" + std::string(folders[i]), files);
        for (const DirEntry& entry : files.entries()) {
            if (files.isHidden(entry)) {
                continue;
            }
            ++m_gameFileCount;
            if (inSteps && m_gameFileCount % 9 == 0 &&
                (!sincePaint.isValid() || sincePaint.elapsed() >= m_services->countFrame.count())) {
                gameFileCountLabel->setText(QString::number(m_gameFileCount));
                gameFileCountLabel->repaint();
                sincePaint.start();
            }
        }
    }
    if (inSteps) {
        gameFileCountLabel->setText(QString::number(m_gameFileCount));
    }
}

void MainWindow::showGameFileCount() {
    gameFileCountLabel->setText(QString::number(m_gameFileCount));
}

void MainWindow::rescanModLibrary(RescanOptions options) {
    if (options.showBusy) {
        refreshButton->setEnabled(false);
        refreshItem->setEnabled(false);
        modList->setEnabled(false);
        setCursor(Qt::WaitCursor);
    }
    if (!m_programFoldersWaiting) {
        prepareModsFolder(fileSystem(), pellorDirectory());
    }
    const int listHeight = modList->height();
    // While an operation works the bar and the list's height are its own.
    const bool showProgress = options.showProgress && !m_operations->running();

    if (options.recountGameFiles) {
        if (options.showBusy) {
            refreshButton->setText(QStringLiteral("Counting files"));
        }
        if (showProgress) {
            setModListHeight(listHeight - progressBar->height());
            progressBar->setValue(0);
            progressBar->show();
            repaint();
        }
        countGameFiles(false, showProgress);
        if (options.showBusy) {
            showGameFileCount();
        }
    }
    if (!m_operations->running()) {
        progressBar->hide();
        setModListHeight(listHeight);
    }

    if (options.showBusy) {
        refreshButton->setText(QStringLiteral("Refresing mod list"));
    }
    const QString previous = selectedModText();
    m_filling = true;
    m_session->reloadMods();
    m_filling = false;
    // The selection kept its mod, or lost it with its folder: the panel
    // shows which.
    if (!previous.isEmpty()) {
        showSelectedMod();
    }
    // The first scan of a prefix switches the mod commands on, for as long
    // as the prefix is in use.
    if (!m_modCommandsEnabled) {
        enableModCommands();
        m_modCommandsEnabled = true;
    }
    unsetCursor();
    if (options.showBusy) {
        refreshButton->setText(QStringLiteral("&Refresh Mod List"));
        refreshButton->setEnabled(true);
        modList->setEnabled(true);
        refreshItem->setEnabled(true);
    }
}

void MainWindow::showSelectedMod() {
    if (m_inPanel) {
        return;
    }
    m_inPanel = true;
    const QString selected = selectedModText();
    if (selected.isEmpty()) {
        m_panel->showNoMod();
        m_inPanel = false;
        return;
    }
    freezeWindow(this);
    const int listTop = modList->y();
    m_panel->showMod(selected);
    modReadmeItem->setEnabled(m_panel->hasReadme());
    // The banner takes the room above the rest: the window grows upwards by
    // its height, never above the screen's top.
    const bool banner = m_panel->hasBanner();
    if (banner && !m_bannerShown) {
        move(x(), std::max(0, y() - BannerHeight));
    } else if (!banner && m_bannerShown) {
        move(x(), y() + BannerHeight);
    }
    applyLayout(banner);
    m_bannerShown = banner;
    modList->setFocus();
    if (modList->y() != listTop) {
        thawWindow();
        freezeWindow(this);
    }
    emit panelFilled(m_panel->captions());
    thawWindow();
    m_inPanel = false;
}

// The operations.

void MainWindow::installSelectedMod() {
    m_operations->install();
}

void MainWindow::uninstallSelectedMod() {
    m_operations->uninstall();
}

void MainWindow::uninstallAllMods() {
    m_operations->uninstallAll();
}

void MainWindow::removeSelectedMod() {
    m_operations->remove();
}

void MainWindow::makeNewModFolder() {
    m_operations->makeNewFolder();
}

void MainWindow::addModFromArchive() {
    m_operations->addFromArchive();
}

void MainWindow::addModsFromArchives(const QStringList& archives) {
    m_operations->addFromArchives(archives);
}

QString MainWindow::OperationsView::chooseArchive() {
    return m_w.m_services->chooseArchive
               ? m_w.m_services->chooseArchive(&m_w)
               : QFileDialog::getOpenFileName(
                     &m_w, QStringLiteral("Add mod from archive"), {},
                     QStringLiteral("Archives (*.zip *.7z *.rar *.tar *.tar.gz *.tgz *.tar.bz2 "
                                    "*.tbz2 *.tar.xz *.txz *.tar.zst);;All files (*)"));
}

QPushButton* MainWindow::OperationsView::captionButton(Operation operation) const {
    switch (operation) {
    case Operation::Install:
        return m_w.installButton;
    case Operation::Uninstall:
        return m_w.uninstallButton;
    case Operation::UninstallAll:
    case Operation::Remove:
    case Operation::AddArchives:
        break;
    }
    return nullptr;
}

void MainWindow::OperationsView::showAsking(Operation operation) {
    // Each caption is drawn as it comes, however soon the next one follows.
    if (QPushButton* button = captionButton(operation)) {
        button->setText(operation == Operation::Install ? QStringLiteral("Installing")
                                                        : QStringLiteral("Uninstalling"));
        button->repaint();
    }
    m_w.setCursor(Qt::BusyCursor);
}

void MainWindow::OperationsView::showWorking(Operation) {
    m_w.setCursor(Qt::BusyCursor);
    m_w.enableWriting(false);
    m_w.showProgressBar(true);
}

void MainWindow::OperationsView::showPhase(Operation operation, EnginePhase phase) {
    const bool uninstallPhase = phase == EnginePhase::DeletingFiles ||
                                phase == EnginePhase::RestoringBackup ||
                                phase == EnginePhase::DeletingBackup;
    QPushButton* button = captionButton(operation);
    // A reinstall takes the earlier install out first: that part's phases
    // are the uninstall button's, as an uninstall of its own shows them.
    if (operation == Operation::Install) {
        const QString idle = QStringLiteral("Uninstall Mod");
        if (uninstallPhase) {
            button = m_w.uninstallButton;
            if (button->text() == idle) {
                button->setText(QStringLiteral("Uninstalling"));
                button->repaint();
            }
        } else if (m_w.uninstallButton->text() != idle) {
            m_w.uninstallButton->setText(idle);
            m_w.uninstallButton->repaint();
        }
    }
    if (button) {
        button->setText(qs(phaseCaption(phase)));
        button->repaint();
    }
}

void MainWindow::OperationsView::showProgress(int percent) {
    m_w.progressBar->setValue(percent);
}

void MainWindow::OperationsView::showIdle(Operation operation) {
    m_w.hideProgressBar();
    for (const auto& [button, caption] :
         {std::pair{m_w.installButton, QStringLiteral("Install Mod")},
          std::pair{m_w.uninstallButton, QStringLiteral("Uninstall Mod")}}) {
        if (button->text() != caption) {
            button->setText(caption);
            button->repaint();
        }
    }
    m_w.unsetCursor();
    m_w.enableWriting(true);
    // The buttons' turn ends with the list's focus back, so that the arrow
    // keys walk the list again.
    if (operation == Operation::Install || operation == Operation::Uninstall) {
        m_w.modList->setFocus();
    }
}

// The prefix and start-up.

void MainWindow::makeProgramFolders() {
    m_programFoldersWaiting = false;
    FileSystemService& fs = fileSystem();
    if (const Status made = makeMissingFolders(fs, pellorDirectory()); !made) {
        prompter().message(QStringLiteral("The mods folder could not be made: ") +
                               qs(made.reason()),
                           {}, PromptIcon::Warning, PromptButtons::Ok);
    }
    prepareModsFolder(fs, pellorDirectory());
    // An add from an archive cut short (a kill, a power cut) left a hidden
    // folder; the mod it was to become was never listed.
    removeArchiveLeftovers(fs, pellorDirectory());
}

void MainWindow::runStartup() {
    m_loading = true;

    // Visible for the rest of start-up, whose game file count is painted as
    // it goes: the window system maps the window only once its events are
    // seen. No input is taken here, and no command can have started yet.
    show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();

    if (!loadPrefix()) {
        // A prefix chosen there is loaded already; closed, this one stays.
        m_windows->offerPrefixesHoldingTheGame();
    }
    while (!m_session->gameDirectory()) {
        const int prefixChanges = m_prefixChanges;
        GameDirectoryDialog* dialog = m_windows->makeGameDirectoryDialog(true);
        dialog->exec();
        if (!m_session->gameDirectory() && prefixChanges == m_prefixChanges) {
            // Closed without a directory: Pellor is ending.
            m_loading = false;
            return;
        }
        // A prefix chosen from the dialog took its place: start-up goes on
        // there, and asks again when that prefix lacks the game too.
    }

    m_loading = false;
    if (m_clickPending) {
        m_clickPending = false;
        showSelectedMod();
    }
}

bool MainWindow::loadPrefix() {
    FileSystemService& fs = fileSystem();
    std::string game =
        gameDirectoryText(fs, readRegistryString(prefix(), RegistryRoot::LocalMachine,
                                                 GameRegistryKey, GameRegistryValue, ""));
    // The player's own choice in this prefix wins while it still holds the
    // game; the registry's is what the installer wrote.
    if (const auto chosen = m_services->rememberedGameDirectory(prefix());
        chosen && holdsGame(fs, *chosen)) {
        game = *chosen;
    }
    bool gameFound = !game.empty() && !fs.folderTest(game).empty();
    // Without the registry's, the folder the prefix's launcher records: a
    // GOG game Heroic installed has no registry value, and lies outside its
    // prefix.
    if (!gameFound) {
        if (const auto recorded = launcherGameDirectory()) {
            game = *recorded;
            gameFound = true;
        }
    }
    m_session->setGameDirectory(gameFound ? std::optional<std::string>(game) : std::nullopt);
    // A ~/.wine Pellor fell back to, without the game, may be no prefix the
    // player uses at all: nothing is made in it before a game is chosen.
    m_programFoldersWaiting = m_services->fallbackPrefix && !gameFound;
    if (!m_programFoldersWaiting) {
        makeProgramFolders();
    }

    m_panel->showUnread();
    repaint();

    countGameFiles(true, false);
    m_gameFileCount = 0;

    // The first mod is selected, its panel shown by the timer's tick.
    rescanModLibrary(RescanOptions::listOnly());
    if (!m_session->mods().isEmpty() && selectedModText().isEmpty()) {
        m_filling = true;
        m_session->selectMod(m_session->mods().mod(0).name);
        m_filling = false;
        showSelectedMod();
    }

    if (!gameFound) {
        gameFileCountLabel->setText(QStringLiteral("(Armada II folder not found)"));
        showGameInUse();
        return false;
    }
    showGameInUse();
    return true;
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
    m_services->rememberPrefix(prefix);
    m_services->fallbackPrefix = false; // the player's own choice
    ++m_prefixChanges;
    m_windows->closePrefixWindows();
    m_modCommandsEnabled = false;
    m_session->usePrefix(prefix);
    if (m_services->shell) {
        m_services->shell->usePrefix(prefix, wineBinary);
    }
    if (!loadPrefix() && !m_loading) {
        m_windows->showGameDirectoryDialog();
    }
}

std::optional<std::string> MainWindow::launcherGameDirectory() {
    const std::vector<FoundPrefix> found = m_services->discoverPrefixes();
    const FoundPrefix* kept = foundPrefixOf(found, prefix());
    return kept ? recordedGameDirectory(fileSystem(), kept->recordedGame) : std::nullopt;
}

// The Launch menu.

void MainWindow::updateLaunchGameItem() {
    launchGameItem->setEnabled(!m_operations->running() && GameLauncher(*m_session).canStart());
}

void MainWindow::launchGame() {
    // What the launcher that keeps this prefix sets for the game applies.
    const std::vector<FoundPrefix> found =
        HostHasWinePrefixes ? m_services->discoverPrefixes() : std::vector<FoundPrefix>();
    if (GameLauncher(*m_session).start(foundPrefixOf(found, prefix()))) {
        endProcess();
    }
}

void MainWindow::openWithShell(const std::string& target) {
    m_session->openWithShell(target);
}

void MainWindow::openSelectedModReadme() {
    openWithShell(modFolder(pellorDirectory(), ss(selectedModText())) + "\\Readme.txt");
}

// The secondary windows.

InstalledModsWindow* MainWindow::loadInstalledMods() {
    return m_windows->loadInstalledMods();
}

InstalledModsWindow* MainWindow::installedModsWindow() const {
    return m_windows->installedMods();
}

GameDirectoryDialog* MainWindow::gameDirectoryDialog() const {
    return m_windows->gameDirectoryDialog();
}

PrefixChooser* MainWindow::prefixChooser() const {
    return m_windows->prefixChooser();
}

ModInfoEditor* MainWindow::modInfoEditor() const {
    return m_windows->modInfoEditor();
}

CompatibilityChecker* MainWindow::compatibilityChecker() const {
    return m_windows->compatibilityChecker();
}

ModAnalyzer* MainWindow::analyzerWindow() const {
    return m_windows->analyzer();
}

void MainWindow::showAnalyzer() {
    m_windows->showAnalyzer();
}

// The window itself.

void MainWindow::hearSecondCopies(SingleInstanceLock& lock) {
    if (lock.requestDescriptor() < 0) {
        return;
    }
    auto* requests = new QSocketNotifier(lock.requestDescriptor(), QSocketNotifier::Read, this);
    connect(requests, &QSocketNotifier::activated, this, [this, &lock] {
        if (lock.takeRequests()) {
            bringForward();
        }
    });
}

void MainWindow::bringForward() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (QWidget* box = QApplication::activeModalWidget()) {
        box->raise();
        box->activateWindow();
    }
}

void MainWindow::endProcess() {
    if (m_services->endProcess) {
        m_services->endProcess();
    } else {
        QCoreApplication::exit(0);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // While an operation writes the process ends only once it has stopped
    // with the game whole; the player may let it finish instead.
    if (m_operations->running()) {
        event->ignore();
        if (!m_closePending &&
            prompter().message(
                QStringLiteral("Pellor is still ") + m_operations->describeCurrent() +
                    QStringLiteral(". Stop it, and quit once the game is whole "
                                   "again?"),
                {}, PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes) {
            m_closePending = true;
            m_operations->cancel();
            cancelButton->setEnabled(false);
        }
        return;
    }
    event->accept();
    endProcess();
}

// Escape stops the work wherever the focus is, the list's included, which
// takes the key for its own before a shortcut sees it.
bool MainWindow::cancelByKey(const QKeyEvent* key) {
    if (key->key() != Qt::Key_Escape || !cancelButton->isVisible() || !cancelButton->isEnabled()) {
        return false;
    }
    cancelButton->click();
    return true;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (cancelByKey(event)) {
        return;
    }
    // Enter anywhere in the window is the default button's.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        installButton->isEnabled()) {
        installButton->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == modList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            installSelectedMod();
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            uninstallSelectedMod();
            return true;
        }
        if (cancelByKey(key)) {
            return true;
        }
    }
    if (watched == modList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            showModMenuAt(mouse->position().toPoint(), mouse->globalPosition().toPoint());
            return true;
        }
    }
    if (watched == modList->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
        } else {
            drag->ignore();
        }
        return true;
    }
    if (watched == modList->viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList files;
        for (const QUrl& url : drop->mimeData()->urls()) {
            if (url.isLocalFile()) {
                files << url.toLocalFile();
            }
        }
        drop->acceptProposedAction();
        // Added after the drop has ended, so that the source is not held
        // while the archives unpack.
        QTimer::singleShot(0, this, [this, files] { addModsFromArchives(files); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Until the list has been scrolled the row drawn under the pointer is
// selected (a count of 24 rows over the list's height missed the rows as
// drawn by a pixel or more, and chose the row above); after a scroll the
// selection stays. Below the last row it stays as well.
void MainWindow::showModMenuAt(const QPoint& posInViewport, const QPoint& globalPos) {
    if (!m_scrollFlag) {
        if (const QModelIndex under = modList->indexAt(posInViewport); under.isValid()) {
            modList->setCurrentIndex(under);
        }
    }
    currentModMenu->setDefaultAction(installItem);
    currentModMenu->popup(globalPos);
}

void MainWindow::showPendingSelection() {
    selectionTimer->stop();
    if (m_loading) {
        m_clickPending = true;
        return;
    }
    showSelectedMod();
}

} // namespace pellor
