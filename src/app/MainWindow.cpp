#include "app/MainWindow.h"

#include "app/GameDirectoryDialog.h"
#include "app/Prompter.h"
#include "app/WebAddresses.h"
#include "app/modMisc.h"
#include "core/ModLibrary.h"
#include "platform/Shell.h"
#include "windows/InstalledModsWindow.h"
#include "windows/ModAnalyzer.h"
#include "windows/ModInfoEditor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace pellor {

namespace {

// Rows of the list are as tall as its 13-pixel labels, 24 of them in its
// height.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(13);
        return size;
    }
};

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
    : QMainWindow(parent), m_services(std::move(services)), m_fs(PathMapper(m_services.prefix)),
      m_pellorDirectory(DefaultPellorDirectory) {
    setObjectName(QStringLiteral("frmSelector"));
    setWindowTitle(QStringLiteral("Pellor"));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildControls();
    buildMenus();
    applyLayout(false);
    QCoreApplication::instance()->installEventFilter(new OwnWindowShortcuts(this, menuBar()));

    // Fires once, about a second after the window was made; a tick that
    // comes while start-up is still running waits for its end.
    timClickMod = new QTimer(this);
    timClickMod->setObjectName(QStringLiteral("timClickMod"));
    timClickMod->setSingleShot(true);
    timClickMod->setInterval(1000);
    connect(timClickMod, &QTimer::timeout, this, &MainWindow::showPendingSelection);
    timClickMod->start();
}

MainWindow::~MainWindow() {
    if (frozenWindow() == this) {
        ThawWindow();
    }
    // The analyzer listens to the mod list and uses its state: it goes
    // while both are still there, not with the other child widgets.
    delete m_analyzer.data();
    // The editor listens to the mod list too.
    delete m_editModInfo.data();
}

void MainWindow::buildControls() {
    central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);

    picModsPic = new QLabel(central);
    picModsPic->setObjectName(QStringLiteral("picModsPic"));
    picModsPic->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picModsPic->setGeometry(0, 0, 457, BannerHeight);
    picModsPic->hide();

    lblInvalidPic = makeInvalidPictureLabel(
        central, QStringLiteral("Picture file is not a valid bitmap or it is corrupted."),
        {2, 8, 457, 73});

    lstMods = new QListWidget(central);
    lstMods->setObjectName(QStringLiteral("lstMods"));
    lstMods->setItemDelegate(new RowDelegate(lstMods));
    lstMods->setUniformItemSizes(true);
    lstMods->setSelectionMode(QAbstractItemView::SingleSelection);
    lstMods->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstMods->setEnabled(false);
    lstMods->installEventFilter(this);
    lstMods->viewport()->installEventFilter(this);
    // The panel follows the selection, not the current row: a mouse press
    // makes its row current before it selects it, so that the current row
    // alone would show "no mod" for every click.
    connect(lstMods, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_filling) {
            showSelectedMod();
        }
    });
    connect(lstMods, &QListWidget::itemDoubleClicked, this, [this] { installSelectedMod(); });
    connect(lstMods->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_filling) {
            m_scrollFlag = true;
        }
    });

    pgbPercent = new QProgressBar(central);
    pgbPercent->setObjectName(QStringLiteral("pgbPercent"));
    pgbPercent->setRange(0, 100);
    pgbPercent->setValue(0);
    pgbPercent->setTextVisible(false);
    pgbPercent->hide();

    cmdRefresh = new QPushButton(QStringLiteral("&Refresh Mod List"), central);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    cmdInstallMod = new QPushButton(QStringLiteral("Install Mod"), central);
    cmdInstallMod->setObjectName(QStringLiteral("cmdInstallMod"));
    cmdUninstallMod = new QPushButton(QStringLiteral("Uninstall Mod"), central);
    cmdUninstallMod->setObjectName(QStringLiteral("cmdUninstallMod"));
    for (QPushButton* button : {cmdRefresh, cmdInstallMod, cmdUninstallMod}) {
        button->setEnabled(false);
        button->setAutoDefault(false);
    }
    cmdInstallMod->setDefault(true);
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { rescanModLibrary({}); });
    connect(cmdInstallMod, &QPushButton::clicked, this, [this] { installSelectedMod(); });
    connect(cmdUninstallMod, &QPushButton::clicked, this, [this] { uninstallSelectedMod(); });

    lblStats = makeLabel(central, "lblStats", QStringLiteral("Stats:"), {260, 4, 133, 17});
    lblA2NumOfFile =
        makeLabel(central, "lblA2NumOfFile",
                  QStringLiteral("Number of files in Armada II Directory:"), {260, 20, 177, 13});
    lblA2NumOfFiles =
        makeLabel(central, "lblA2NumOfFiles", QStringLiteral("0"), {260, 32, 125, 13});
    lblModNumOfFiles =
        makeLabel(central, "lblModNumOfFiles",
                  QStringLiteral("Number of files/folders in current mod: "), {260, 52, 181, 13});
    lblModSize = makeLabel(central, "lblModSize", QStringLiteral("Size of current mod:"),
                           {260, 72, 185, 13});
    static_cast<ModInfoLabels&>(*this) = makeModInfoLabels(central, {260, 96});
    // The banner lies over nothing else; the invalid-picture text over it.
    lblInvalidPic->raise();
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);

    menuSelector = bar->addMenu(QStringLiteral("Mana&ger"));
    menuSelector->setObjectName(QStringLiteral("menuSelector"));
    modChangeA2Directory = makeAction(menuSelector, "modChangeA2Directory",
                                      QStringLiteral("C&hange A2 Directory"), Qt::CTRL | Qt::Key_H);
    menuManagerCheckInstalledMods =
        makeAction(menuSelector, "menuManagerCheckInstalledMods",
                   QStringLiteral("Check currently installed mo&ds"), Qt::CTRL | Qt::Key_D);
    menuSelector->addSeparator()->setObjectName(QStringLiteral("menuSelectorSeparator1"));
    menuManagerLaunch = menuSelector->addMenu(QStringLiteral("&Launch"));
    menuManagerLaunch->setObjectName(QStringLiteral("menuManagerLaunch"));
    menuManagerLaunchA2 = makeAction(menuManagerLaunch, "menuManagerLaunchA2",
                                     QStringLiteral("&Armada II"), Qt::CTRL | Qt::Key_A);
    menuManagerLaunch->addSeparator()->setObjectName(QStringLiteral("menuManagerLaunchSeparator1"));
    menuManagarLaunchA2Dir = makeAction(menuManagerLaunch, "menuManagarLaunchA2Dir",
                                        QStringLiteral("A&rmada II Directory"));
    menuManagerLaunchPellorDir = makeAction(menuManagerLaunch, "menuManagerLaunchPellorDir",
                                            QStringLiteral("&Pellor Directory"));
    menuManagerLaunch->addSeparator()->setObjectName(QStringLiteral("menuManagerLaunchSeparator2"));
    menuManagerLaunchAU =
        makeAction(menuManagerLaunch, "menuManagerLaunchAU", QStringLiteral("Armada &Universe"));
    menuManagerLaunchAFC = makeAction(menuManagerLaunch, "menuManagerLaunchAFC",
                                      QStringLiteral("Armada &Fleet Command"));
    menuManagerLaunchModCentral =
        makeAction(menuManagerLaunch, "menuManagerLaunchModCentral", QStringLiteral("Mod&Central"));
    menuSelector->addSeparator()->setObjectName(QStringLiteral("menuManagerSeparator2"));
    menuQuit = makeAction(menuSelector, "menuQuit", QStringLiteral("&Quit"));

    menuMod = bar->addMenu(QStringLiteral("&Mod"));
    menuMod->setObjectName(QStringLiteral("menuMod"));
    menuModCompatablility =
        makeAction(menuMod, "menuModCompatablility", QStringLiteral("&Check Compatability"),
                   Qt::CTRL | Qt::Key_C);
    menuModEdit = makeAction(menuMod, "menuModEdit", QStringLiteral("&Edit ModInfo.txt file"),
                             Qt::CTRL | Qt::Key_E);
    menuModAnalyzeMod = makeAction(menuMod, "menuModAnalyzeMod",
                                   QStringLiteral("Analy&ze Mod Files"), Qt::CTRL | Qt::Key_Z);
    menuMod->addSeparator()->setObjectName(QStringLiteral("menuModSeparator1"));
    menuModCurrentMod = menuMod->addMenu(QStringLiteral("Current Mod"));
    menuModCurrentMod->setObjectName(QStringLiteral("menuModCurrentMod"));
    menuModInstall = makeAction(menuModCurrentMod, "menuModInstall", QStringLiteral("&Install Mod"),
                                Qt::CTRL | Qt::Key_I);
    menuModRefreshModList = makeAction(menuModCurrentMod, "menuModRefreshModList",
                                       QStringLiteral("&Refresh Mod List"), Qt::CTRL | Qt::Key_R);
    menuModUninstall = makeAction(menuModCurrentMod, "menuModUninstall",
                                  QStringLiteral("&Uninstall Mod"), Qt::CTRL | Qt::Key_U);
    menuModCurrentModViewReadme =
        makeAction(menuModCurrentMod, "menuModCurrentModViewReadme",
                   QStringLiteral("Vie&w mod's readme"), Qt::CTRL | Qt::Key_W);
    menuModCurrentModRemoveMod = makeAction(menuModCurrentMod, "menuModCurrentModRemoveMod",
                                            QStringLiteral("Rem&ove mod"), Qt::Key_Delete);
    menuMod->addSeparator()->setObjectName(QStringLiteral("menuModSeparator3"));
    menuModMakeNewFolder = makeAction(menuMod, "menuModMakeNewFolder",
                                      QStringLiteral("&Make new mod folder"), Qt::CTRL | Qt::Key_M);

    menuHelp = bar->addMenu(QStringLiteral("&Help"));
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    menuHelpAbout = makeAction(menuHelp, "menuHelpAbout", QStringLiteral("&About"), Qt::Key_F1);
    menuHelpViewReadme = makeAction(menuHelp, "menuHelpViewReadme", QStringLiteral("&View Readme"),
                                    Qt::CTRL | Qt::Key_V);
    menuHelp->addSeparator()->setObjectName(QStringLiteral("menuHelpSeperator1"));
    menuHelpChanges =
        makeAction(menuHelp, "menuHelpChanges", QStringLiteral("Changes from &last release"),
                   Qt::CTRL | Qt::Key_L);

    connect(menuSelector, &QMenu::aboutToShow, this, &MainWindow::updateLaunchGameItem);
    connect(modChangeA2Directory, &QAction::triggered, this, &MainWindow::showGameDirectoryDialog);
    connect(menuManagerCheckInstalledMods, &QAction::triggered, this,
            &MainWindow::showInstalledMods);
    connect(menuManagerLaunchA2, &QAction::triggered, this, &MainWindow::launchGame);
    connect(menuManagarLaunchA2Dir, &QAction::triggered, this,
            [this] { openWithShell(gameDirectory()); });
    connect(menuManagerLaunchPellorDir, &QAction::triggered, this,
            [this] { openWithShell(pellorDirectory()); });
    connect(menuManagerLaunchAU, &QAction::triggered, this,
            [this] { openWithShell(armadaUniverseAddress()); });
    connect(menuManagerLaunchAFC, &QAction::triggered, this,
            [this] { openWithShell(armadaFleetCommandAddress()); });
    connect(menuManagerLaunchModCentral, &QAction::triggered, this,
            [this] { openWithShell(modCentralAddress()); });
    connect(menuQuit, &QAction::triggered, this, &MainWindow::endProcess);
    connect(menuModEdit, &QAction::triggered, this, &MainWindow::showModInfoEditor);
    connect(menuModCompatablility, &QAction::triggered, this,
            &MainWindow::showCompatibilityChecker);
    connect(menuModAnalyzeMod, &QAction::triggered, this, &MainWindow::showAnalyzer);
    connect(menuModInstall, &QAction::triggered, this, [this] { installSelectedMod(); });
    connect(menuModRefreshModList, &QAction::triggered, this, [this] { rescanModLibrary({}); });
    connect(menuModUninstall, &QAction::triggered, this, [this] { uninstallSelectedMod(); });
    connect(menuModCurrentModViewReadme, &QAction::triggered, this,
            &MainWindow::openSelectedModReadme);
    connect(menuModCurrentModRemoveMod, &QAction::triggered, this, [this] { removeSelectedMod(); });
    connect(menuModMakeNewFolder, &QAction::triggered, this, &MainWindow::makeNewModFolder);
    connectHelpMenu();
    // The default item is bold only in the list's pop-up.
    connect(menuModCurrentMod, &QMenu::aboutToHide, this,
            [this] { menuModCurrentMod->setDefaultAction(nullptr); });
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
        {lblStats, 4},
        {lblA2NumOfFile, 20},
        {lblA2NumOfFiles, 32},
        {lblModNumOfFiles, 52},
        {lblModSize, 72},
        {lblModMaker, 96},
        {lblModsMaker, 108},
        {lblModDescription, 132},
        {lblModsDescription, 144},
        {lblModsOtherHeading, 204},
        {lblModsOther, 216},
        {lblModVersion, 291},
        {lblModsVersion, 304},
    };
    for (const Top& t : tops) {
        t.widget->move(t.widget->x(), t.top + d);
    }
    lstMods->setGeometry(0, 4 + d, 253, m_listHeight);
    pgbPercent->setGeometry(0, 304 + d, 252, 19);
    cmdRefresh->setGeometry(0, 324 + d, 253, 33);
    cmdInstallMod->setGeometry(256, 324 + d, 101, 33);
    cmdUninstallMod->setGeometry(360, 324 + d, 97, 33);

    const int clientHeight = ClientHeight + d;
    central->setFixedSize(ClientWidth, clientHeight);
    setFixedSize(ClientWidth, clientHeight + menuBar()->sizeHint().height());
}

void MainWindow::setLstModsHeight(int height) {
    lstMods->resize(lstMods->width(), height);
}

bool MainWindow::bannerLayout() const {
    return !picModsPic->isHidden();
}

QString MainWindow::selectedModText() const {
    const QListWidgetItem* item = lstMods->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

QStringList MainWindow::modNames() const {
    QStringList names;
    for (int i = 0; i < lstMods->count(); ++i) {
        names << lstMods->item(i)->text();
    }
    return names;
}

bool MainWindow::selectMod(const QString& text) {
    for (int i = 0; i < lstMods->count(); ++i) {
        if (lstMods->item(i)->text() == text) {
            lstMods->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

void MainWindow::setModList(const QStringList& names) {
    m_filling = true;
    lstMods->clear();
    lstMods->addItems(names);
    lstMods->setCurrentRow(-1);
    m_filling = false;
}

void MainWindow::enableModCommands() {
    for (QWidget* control :
         std::initializer_list<QWidget*>{cmdInstallMod, cmdUninstallMod, cmdRefresh, lstMods}) {
        control->setEnabled(true);
    }
}

PanelCaptions MainWindow::panelCaptions() const {
    return {captionOf(lblModsMaker), captionOf(lblModsDescription), captionOf(lblModsOther),
            captionOf(lblModsOtherHeading), captionOf(lblModsVersion)};
}

QAction* MainWindow::windowMenuItem(WindowItem item) const {
    switch (item) {
    case WindowItem::ChangeA2Directory:
        return modChangeA2Directory;
    case WindowItem::InstalledMods:
        return menuManagerCheckInstalledMods;
    case WindowItem::Compatability:
        return menuModCompatablility;
    case WindowItem::EditModInfo:
        return menuModEdit;
    case WindowItem::AnalyzeMod:
        return menuModAnalyzeMod;
    case WindowItem::HelpAbout:
        return menuHelpAbout;
    case WindowItem::HelpReadme:
        return menuHelpViewReadme;
    case WindowItem::HelpChanges:
        return menuHelpChanges;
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

void MainWindow::addModListListener(ModListListener* listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) {
        m_listeners.push_back(listener);
    }
}

void MainWindow::removeModListListener(ModListListener* listener) {
    std::erase(m_listeners, listener);
}

void MainWindow::openWithShell(const std::string& target) {
    if (m_services.shell) {
        m_services.shell->openWithShell(target);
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
    // While an install, uninstall or removal is writing into the game the
    // process ends only once it has finished.
    if (m_busy > 0) {
        event->ignore();
        m_closePending = true;
        return;
    }
    event->accept();
    endProcess();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Enter anywhere in the window is the default button's.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        cmdInstallMod->isEnabled()) {
        cmdInstallMod->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstMods && event->type() == QEvent::KeyPress) {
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
    if (watched == lstMods->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            showModMenuAt(mouse->position().toPoint(), mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Until the list has been scrolled the row drawn under the pointer is
// selected (a count of 24 rows over the list's height missed the rows as
// drawn by a pixel or more, and chose the row above); after a scroll the
// selection stays. Below the last row it stays as well.
void MainWindow::showModMenuAt(const QPoint& posInViewport, const QPoint& globalPos) {
    if (!m_scrollFlag) {
        if (const QModelIndex under = lstMods->indexAt(posInViewport); under.isValid()) {
            lstMods->setCurrentRow(under.row());
        }
    }
    menuModCurrentMod->setDefaultAction(menuModInstall);
    menuModCurrentMod->popup(globalPos);
}

void MainWindow::showPendingSelection() {
    timClickMod->stop();
    if (m_loading) {
        m_clickPending = true;
        return;
    }
    showSelectedMod();
}

void MainWindow::openSelectedModReadme() {
    openWithShell(pellorDirectory() + "\\mods\\" + ss(selectedModText()) + "\\Readme.txt");
}

void MainWindow::showGameDirectoryDialog() {
    setWindowMenuCheck(WindowItem::ChangeA2Directory, true);
    if (!m_changeA2Dir) {
        m_changeA2Dir = new GameDirectoryDialog(*this);
    }
    m_changeA2Dir->show();
    m_changeA2Dir->raise();
    m_changeA2Dir->activateWindow();
}

void MainWindow::showInstalledMods() {
    setWindowMenuCheck(WindowItem::InstalledMods, true);
    InstalledModsWindow* window = loadInstalledMods();
    window->show();
    window->raise();
    window->activateWindow();
    window->lstCurrentMods->setFocus();
}

InstalledModsWindow* MainWindow::installedModsWindow() const {
    return m_installedMods;
}

GameDirectoryDialog* MainWindow::changeA2DirWindow() const {
    return m_changeA2Dir;
}

void MainWindow::showAnalyzer() {
    setWindowMenuCheck(WindowItem::AnalyzeMod, true);
    if (!m_analyzerState) {
        m_analyzerState = std::make_unique<AnalyzerState>();
    }
    if (!m_analyzer) {
        m_analyzer = new ModAnalyzer(*this, *m_analyzerState);
    }
    m_analyzer->show();
    m_analyzer->raise();
    m_analyzer->SetUpFolders();
    m_analyzer->activateWindow();
    m_analyzer->setFocus();
}

ModAnalyzer* MainWindow::analyzerWindow() const {
    return m_analyzer;
}

InstalledModsWindow* MainWindow::loadInstalledMods() {
    if (!m_installedMods) {
        m_installedMods = new InstalledModsWindow(*this);
    }
    return m_installedMods;
}

} // namespace pellor
