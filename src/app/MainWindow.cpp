// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"

#include "app/MainWindowContext.h"
#include "core/GameLocation.h"
#include "core/ModLibrary.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"
#include "platform/WinePrefixes.h"
#include "session/Session.h"
#include "settings/PrefixSetting.h"
#include "ui/Appearance.h"
#include "ui/Captions.h"
#include "ui/Labels.h"
#include "ui/ModListView.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"
#include "ui/WebAddresses.h"
#include "ui/WindowFreeze.h"
#include "windows/CompatibilityChecker.h"
#include "windows/GameDirectoryDialog.h"
#include "windows/InstalledModsWindow.h"
#include "windows/ModAnalyzer.h"
#include "windows/ModInfoEditor.h"
#include "windows/PrefixChooser.h"
#include "windows/ReadmeWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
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

// Qt keeps a window's shortcuts working while one of its tool windows is
// active, and every secondary window is one: Delete in the analyzer asked to
// remove the mod selected here, Alt+M in the editor opened the Mod menu in
// place of the editor's own "&Make". A key typed in another window that is
// one of the main window's shortcuts is that window's ordinary key; one that
// opens a menu of the menu bar finds the bar disabled for that key, so that
// the other window's own mnemonic still works.
class OwnWindowShortcuts : public QObject {
public:
    OwnWindowShortcuts(QWidget* window, QMenuBar* bar)
        : QObject(window), m_window(window), m_bar(bar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) {
            return false;
        }
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() == m_window) {
            return false;
        }
        const QKeySequence typed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : m_window->findChildren<QAction*>()) {
            if (!action->shortcut().isEmpty() && action->shortcut() == typed) {
                event->accept();
                return true;
            }
        }
        for (const QAction* menu : m_bar->actions()) {
            if (m_bar->isEnabled() && QKeySequence::mnemonic(menu->text()) == typed) {
                m_bar->setEnabled(false);
                QTimer::singleShot(0, m_bar, [bar = m_bar] { bar->setEnabled(true); });
            }
        }
        return false;
    }

private:
    QWidget* m_window;
    QMenuBar* m_bar;
};

QAction* makeAction(QMenu* menu, const char* name, const QString& caption,
                    const QKeySequence& shortcut = {}) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return action;
}

} // namespace

MainWindow::MainWindow(AppServices services, QWidget* parent)
    : QMainWindow(parent), m_services(std::move(services)),
      m_session(std::make_unique<Session>(
          m_services.prefix, Session::Services{m_services.prompter, m_services.shell,
                                               m_services.sound, m_services.writeLockWait})),
      m_windowContext(std::make_unique<MainWindowContext>(*m_session, *this)) {
    if (!m_services.discoverPrefixes) {
        m_services.discoverPrefixes = [] {
            return pellor::discoverPrefixes(homeFolder(), gameFolderIn);
        };
    }
    if (!m_services.rememberedPrefix) {
        m_services.rememberedPrefix = [] {
            return pellor::rememberedPrefix();
        };
    }
    if (!m_services.rememberPrefix) {
        m_services.rememberPrefix = [](const std::filesystem::path& p) {
            pellor::rememberPrefix(p);
        };
    }
    if (!m_services.rememberedGameDirectory) {
        m_services.rememberedGameDirectory = [](const std::filesystem::path& p) {
            return pellor::rememberedGameDirectory(p);
        };
    }
    if (!m_services.rememberGameDirectory) {
        m_services.rememberGameDirectory = [](const std::filesystem::path& p,
                                              const std::string& directory) {
            pellor::rememberGameDirectory(p, directory);
        };
    }
    setObjectName(QStringLiteral("frmSelector"));
    setWindowTitle(QStringLiteral("Pellor"));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildControls();
    buildMenus();
    applyLayout(false);
    m_operations = std::make_unique<ModOperations>(*m_session, *this, m_services.workStarts);
    connect(m_operations.get(), &ModOperations::finished, this, [this](Operation operation) {
        emit operationFinished(operation);
        if (m_closePending && !m_operations->running()) {
            m_closePending = false;
            endProcess();
        }
    });
    QCoreApplication::instance()->installEventFilter(new OwnWindowShortcuts(this, menuBar()));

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
    // The windows that see the context (and the analyzer, which uses its
    // state) go while both are still there, not with the other child widgets.
    delete m_analyzer.data();
    delete m_modInfoEditor.data();
    delete m_compatibilityChecker.data();
    delete m_installedMods.data();
    delete m_readme.data();
    delete m_gameDirectoryDialog.data();
    delete m_prefixChooser.data();
}

void MainWindow::buildControls() {
    central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);

    modPicture = new QLabel(central);
    modPicture->setObjectName(QStringLiteral("picModsPic"));
    modPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    modPicture->setGeometry(0, 0, 457, BannerHeight);
    modPicture->hide();

    invalidPictureLabel = makeInvalidPictureLabel(
        central, QStringLiteral("Picture file is not a valid bitmap or it is corrupted."),
        {2, 8, 457, 73});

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

    statsLabel = makeLabel(central, "lblStats", QStringLiteral("Stats:"), {260, 4, 133, 17});
    gameFileCountCaption =
        makeLabel(central, "lblA2NumOfFile",
                  QStringLiteral("Number of files in Armada II Directory:"), {260, 20, 177, 13});
    gameFileCountLabel =
        makeLabel(central, "lblA2NumOfFiles", QStringLiteral("0"), {260, 32, 125, 13});
    modFileCountLabel =
        makeLabel(central, "lblModNumOfFiles",
                  QStringLiteral("Number of files/folders in current mod: "), {260, 52, 181, 13});
    modSizeLabel = makeLabel(central, "lblModSize", QStringLiteral("Size of current mod:"),
                             {260, 72, 185, 13});
    static_cast<ModInfoLabels&>(*this) = makeModInfoLabels(central, {260, 96});
    // The banner lies over nothing else; the invalid-picture text over it.
    invalidPictureLabel->raise();
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);

    managerMenu = bar->addMenu(QStringLiteral("Mana&ger"));
    managerMenu->setObjectName(QStringLiteral("menuSelector"));
    changeGameDirectoryItem =
        makeAction(managerMenu, "modChangeA2Directory", QStringLiteral("C&hange A2 Directory"),
                   Qt::CTRL | Qt::Key_H);
    choosePrefixItem = makeAction(managerMenu, "menuManagerChoosePrefix",
                                  QStringLiteral("Choose &Wine prefix..."), Qt::CTRL | Qt::Key_P);
    // On Windows the game is the system's own: there is no prefix to choose.
    choosePrefixItem->setVisible(HostHasWinePrefixes);
    installedModsItem =
        makeAction(managerMenu, "menuManagerCheckInstalledMods",
                   QStringLiteral("Check currently installed mo&ds"), Qt::CTRL | Qt::Key_D);
    uninstallAllItem =
        makeAction(managerMenu, "menuManagerUninstallAll", QStringLiteral("Uninstall &all mods"));
    managerMenu->addSeparator()->setObjectName(QStringLiteral("menuSelectorSeparator1"));
    launchMenu = managerMenu->addMenu(QStringLiteral("&Launch"));
    launchMenu->setObjectName(QStringLiteral("menuManagerLaunch"));
    launchGameItem = makeAction(launchMenu, "menuManagerLaunchA2", QStringLiteral("&Armada II"),
                                Qt::CTRL | Qt::Key_A);
    launchMenu->addSeparator()->setObjectName(QStringLiteral("menuManagerLaunchSeparator1"));
    openGameFolderItem =
        makeAction(launchMenu, "menuManagarLaunchA2Dir", QStringLiteral("A&rmada II Directory"));
    openPellorFolderItem =
        makeAction(launchMenu, "menuManagerLaunchPellorDir", QStringLiteral("&Pellor Directory"));
    launchMenu->addSeparator()->setObjectName(QStringLiteral("menuManagerLaunchSeparator2"));
    armadaUniverseItem =
        makeAction(launchMenu, "menuManagerLaunchAU", QStringLiteral("Armada &Universe"));
    armadaFleetCommandItem =
        makeAction(launchMenu, "menuManagerLaunchAFC", QStringLiteral("Armada &Fleet Command"));
    modCentralItem =
        makeAction(launchMenu, "menuManagerLaunchModCentral", QStringLiteral("Mod&Central"));
    managerMenu->addSeparator()->setObjectName(QStringLiteral("menuManagerSeparator2"));
    quitItem = makeAction(managerMenu, "menuQuit", QStringLiteral("&Quit"));

    modMenu = bar->addMenu(QStringLiteral("&Mod"));
    modMenu->setObjectName(QStringLiteral("menuMod"));
    compatibilityItem = makeAction(modMenu, "menuModCompatablility",
                                   QStringLiteral("&Check Compatability"), Qt::CTRL | Qt::Key_C);
    editModInfoItem = makeAction(modMenu, "menuModEdit", QStringLiteral("&Edit ModInfo.txt file"),
                                 Qt::CTRL | Qt::Key_E);
    analyzeModItem = makeAction(modMenu, "menuModAnalyzeMod", QStringLiteral("Analy&ze Mod Files"),
                                Qt::CTRL | Qt::Key_Z);
    modMenu->addSeparator()->setObjectName(QStringLiteral("menuModSeparator1"));
    currentModMenu = modMenu->addMenu(QStringLiteral("Current Mod"));
    currentModMenu->setObjectName(QStringLiteral("menuModCurrentMod"));
    installItem = makeAction(currentModMenu, "menuModInstall", QStringLiteral("&Install Mod"),
                             Qt::CTRL | Qt::Key_I);
    refreshItem = makeAction(currentModMenu, "menuModRefreshModList",
                             QStringLiteral("&Refresh Mod List"), Qt::CTRL | Qt::Key_R);
    uninstallItem = makeAction(currentModMenu, "menuModUninstall", QStringLiteral("&Uninstall Mod"),
                               Qt::CTRL | Qt::Key_U);
    modReadmeItem = makeAction(currentModMenu, "menuModCurrentModViewReadme",
                               QStringLiteral("Vie&w mod's readme"), Qt::CTRL | Qt::Key_W);
    removeModItem = makeAction(currentModMenu, "menuModCurrentModRemoveMod",
                               QStringLiteral("Rem&ove mod"), Qt::Key_Delete);
    modMenu->addSeparator()->setObjectName(QStringLiteral("menuModSeparator3"));
    newFolderItem = makeAction(modMenu, "menuModMakeNewFolder",
                               QStringLiteral("&Make new mod folder"), Qt::CTRL | Qt::Key_M);
    addArchiveItem = makeAction(modMenu, "menuModAddFromArchive",
                                QStringLiteral("&Add mod from archive..."), Qt::CTRL | Qt::Key_O);

    helpMenu = bar->addMenu(QStringLiteral("&Help"));
    helpMenu->setObjectName(QStringLiteral("menuHelp"));
    aboutItem = makeAction(helpMenu, "menuHelpAbout", QStringLiteral("&About"), Qt::Key_F1);
    readmeItem = makeAction(helpMenu, "menuHelpViewReadme", QStringLiteral("&View Readme"),
                            Qt::CTRL | Qt::Key_V);
    helpMenu->addSeparator()->setObjectName(QStringLiteral("menuHelpSeperator1"));
    changesItem = makeAction(helpMenu, "menuHelpChanges",
                             QStringLiteral("Changes from &last release"), Qt::CTRL | Qt::Key_L);

    connect(managerMenu, &QMenu::aboutToShow, this, &MainWindow::updateLaunchGameItem);
    connect(changeGameDirectoryItem, &QAction::triggered, this,
            &MainWindow::showGameDirectoryDialog);
    connect(choosePrefixItem, &QAction::triggered, this, &MainWindow::showPrefixChooser);
    connect(installedModsItem, &QAction::triggered, this, &MainWindow::showInstalledMods);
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
    connect(quitItem, &QAction::triggered, this, &MainWindow::endProcess);
    connect(editModInfoItem, &QAction::triggered, this, &MainWindow::showModInfoEditor);
    connect(compatibilityItem, &QAction::triggered, this, &MainWindow::showCompatibilityChecker);
    connect(analyzeModItem, &QAction::triggered, this, &MainWindow::showAnalyzer);
    connect(installItem, &QAction::triggered, this, [this] { installSelectedMod(); });
    connect(refreshItem, &QAction::triggered, this, [this] { rescanModLibrary({}); });
    connect(uninstallItem, &QAction::triggered, this, [this] { uninstallSelectedMod(); });
    connect(modReadmeItem, &QAction::triggered, this, &MainWindow::openSelectedModReadme);
    connect(removeModItem, &QAction::triggered, this, [this] { removeSelectedMod(); });
    connect(newFolderItem, &QAction::triggered, this, &MainWindow::makeNewModFolder);
    connect(addArchiveItem, &QAction::triggered, this, &MainWindow::addModFromArchive);
    connectHelpMenu();
    // The default item is bold only in the list's pop-up.
    connect(currentModMenu, &QMenu::aboutToHide, this,
            [this] { currentModMenu->setDefaultAction(nullptr); });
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
    modList->setGeometry(0, 4 + d, 253, m_listHeight);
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
        cancelButton->setGeometry(180, 302 + bannerHeight, 73, 23);
    } else {
        progressBar->setGeometry(0, 304 + bannerHeight, 252, 19);
    }
}

std::shared_ptr<WriteLock> MainWindow::lockForWriting(WriteActivity activity, const QString& mod) {
    return m_session->lockForWriting(activity, mod);
}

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

QString MainWindow::chooseArchive() {
    return m_services.chooseArchive
               ? m_services.chooseArchive(this)
               : QFileDialog::getOpenFileName(
                     this, QStringLiteral("Add mod from archive"), {},
                     QStringLiteral("Archives (*.zip *.7z *.rar *.tar *.tar.gz *.tgz *.tar.bz2 "
                                    "*.tbz2 *.tar.xz *.txz *.tar.zst);;All files (*)"));
}

QPushButton* MainWindow::captionButton(Operation operation) const {
    switch (operation) {
    case Operation::Install:
        return installButton;
    case Operation::Uninstall:
        return uninstallButton;
    case Operation::UninstallAll:
    case Operation::Remove:
    case Operation::AddArchives:
        break;
    }
    return nullptr;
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

void MainWindow::showAsking(Operation operation) {
    // Each caption is drawn as it comes, however soon the next one follows.
    if (operation == Operation::Install) {
        installButton->setText(QStringLiteral("Installing"));
        installButton->repaint();
    } else if (operation == Operation::Uninstall) {
        uninstallButton->setText(QStringLiteral("Uninstalling"));
        uninstallButton->repaint();
    }
    setCursor(Qt::BusyCursor);
}

void MainWindow::showWorking(Operation) {
    setCursor(Qt::BusyCursor);
    enableWriting(false);
    showProgressBar(true);
}

void MainWindow::showPhase(Operation operation, EnginePhase phase) {
    const bool uninstallPhase = phase == EnginePhase::DeletingFiles ||
                                phase == EnginePhase::RestoringBackup ||
                                phase == EnginePhase::DeletingBackup;
    QPushButton* button = captionButton(operation);
    // A reinstall takes the earlier install out first: that part's phases
    // are the uninstall button's, as an uninstall of its own shows them.
    if (operation == Operation::Install) {
        const QString idle = QStringLiteral("Uninstall Mod");
        if (uninstallPhase) {
            button = uninstallButton;
            if (button->text() == idle) {
                button->setText(QStringLiteral("Uninstalling"));
                button->repaint();
            }
        } else if (uninstallButton->text() != idle) {
            uninstallButton->setText(idle);
            uninstallButton->repaint();
        }
    }
    if (button) {
        button->setText(qs(phaseCaption(phase)));
        button->repaint();
    }
}

void MainWindow::showProgress(int percent) {
    progressBar->setValue(percent);
}

void MainWindow::showIdle(Operation operation) {
    hideProgressBar();
    for (const auto& [button, caption] :
         {std::pair{installButton, QStringLiteral("Install Mod")},
          std::pair{uninstallButton, QStringLiteral("Uninstall Mod")}}) {
        if (button->text() != caption) {
            button->setText(caption);
            button->repaint();
        }
    }
    unsetCursor();
    enableWriting(true);
    // The buttons' turn ends with the list's focus back, so that the arrow
    // keys walk the list again.
    if (operation == Operation::Install || operation == Operation::Uninstall) {
        modList->setFocus();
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

void MainWindow::showPanelCaptions(PanelCaptions captions) {
    m_panelCaptions = std::move(captions);
    setMnemonicCaption(makerValue, m_panelCaptions.makerValue);
    setMnemonicCaption(descriptionValue, m_panelCaptions.descriptionValue);
    setMnemonicCaption(otherValue, m_panelCaptions.otherValue);
    setMnemonicCaption(otherHeadingValue, m_panelCaptions.otherHeadingValue);
    setMnemonicCaption(versionValue, m_panelCaptions.versionValue);
}

QAction* MainWindow::windowMenuItem(WindowItem item) const {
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

void MainWindow::setWindowMenuCheck(WindowItem item, bool checked) {
    if (QAction* action = windowMenuItem(item)) {
        // Checkable only while checked, so that choosing the item never
        // toggles the mark on its own.
        action->setCheckable(checked);
        action->setChecked(checked);
    }
}

void MainWindow::uncheckWhenClosed(SecondaryWindow* window, WindowItem item) {
    connect(window, &SecondaryWindow::closed, this,
            [this, item] { setWindowMenuCheck(item, false); });
}

void MainWindow::openWithShell(const std::string& target) {
    m_session->openWithShell(target);
}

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
    if (m_services.endProcess) {
        m_services.endProcess();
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

void MainWindow::keyPressEvent(QKeyEvent* event) {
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

void MainWindow::openSelectedModReadme() {
    openWithShell(modFolder(pellorDirectory(), ss(selectedModText())) + "\\Readme.txt");
}

void MainWindow::showGameDirectoryDialog() {
    setWindowMenuCheck(WindowItem::GameDirectory, true);
    if (!m_gameDirectoryDialog) {
        m_gameDirectoryDialog = makeGameDirectoryDialog(false);
    }
    m_gameDirectoryDialog->show();
    m_gameDirectoryDialog->raise();
    m_gameDirectoryDialog->activateWindow();
}

GameDirectoryDialog* MainWindow::makeGameDirectoryDialog(bool atStartup) {
    auto* dialog = new GameDirectoryDialog(*m_windowContext, this, atStartup);
    connect(dialog, &GameDirectoryDialog::closed, this,
            [this] { setWindowMenuCheck(WindowItem::GameDirectory, false); });
    connect(dialog, &GameDirectoryDialog::gameDirectoryChosen, this,
            [this](const std::string& directory) {
                setGameDirectory(directory);
                m_services.rememberGameDirectory(prefix(), directory);
                if (m_programFoldersWaiting) {
                    makeProgramFolders();
                }
                // Which mods are installed depends on the game they went into.
                rescanModLibrary(RescanOptions::listOnly());
            });
    connect(dialog, &GameDirectoryDialog::endRequested, this, &MainWindow::endProcess);
    connect(dialog, &GameDirectoryDialog::prefixChooserRequested, this,
            &MainWindow::showPrefixChooserAtStartup);
    return dialog;
}

void MainWindow::setGameDirectory(std::optional<std::string> directory) {
    m_session->setGameDirectory(std::move(directory));
    showGameInUse();
}

void MainWindow::showGameInUse() {
    QString text = QStringLiteral("Game folder: ") + qs(gameDirectory());
    if (HostHasWinePrefixes) {
        text += QStringLiteral("\nWine prefix: ") + hostText(prefix());
    }
    gameFileCountLabel->setToolTip(text);
}

void MainWindow::showInstalledMods() {
    setWindowMenuCheck(WindowItem::InstalledMods, true);
    InstalledModsWindow* window = loadInstalledMods();
    window->bringForward();
    window->installedModList->setFocus();
}

InstalledModsWindow* MainWindow::installedModsWindow() const {
    return m_installedMods;
}

GameDirectoryDialog* MainWindow::gameDirectoryDialog() const {
    return m_gameDirectoryDialog;
}

void MainWindow::showAnalyzer() {
    setWindowMenuCheck(WindowItem::ModAnalyzer, true);
    if (!m_analyzerState) {
        m_analyzerState = std::make_unique<AnalyzerState>();
    }
    if (!m_analyzer) {
        m_analyzer = new ModAnalyzer(*m_windowContext, *m_analyzerState, this);
        uncheckWhenClosed(m_analyzer, WindowItem::ModAnalyzer);
    }
    m_analyzer->show();
    m_analyzer->raise();
    m_analyzer->rebuildFolderTree();
    m_analyzer->activateWindow();
    m_analyzer->setFocus();
}

ModAnalyzer* MainWindow::analyzerWindow() const {
    return m_analyzer;
}

InstalledModsWindow* MainWindow::loadInstalledMods() {
    if (!m_installedMods) {
        m_installedMods = new InstalledModsWindow(*m_windowContext, this);
        uncheckWhenClosed(m_installedMods, WindowItem::InstalledMods);
        connect(m_installedMods, &InstalledModsWindow::modChosen, this, &MainWindow::selectMod);
    }
    return m_installedMods;
}

} // namespace pellor
