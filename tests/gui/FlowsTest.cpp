// SPDX-License-Identifier: GPL-3.0-or-later
// Install, uninstall, removal and the new mod folder command as the window
// runs them: questions, captions, pointer, progress bar and control states.
// What the engine does on disk is tested in core; here only what shows.
#include "GuiSupport.h"
#include "app/ModOperations.h"
#include "core/FileSystemService.h"
#include "core/ModEngine.h"
#include "ui/Captions.h"
#include "ui/Prompter.h"
#include "ui/Questions.h"
#include "windows/GameDirectoryDialog.h"
#include "windows/InstalledModsWindow.h"
#include "windows/ModAnalyzer.h"
#include "windows/ModInfoEditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <fcntl.h>
#include <linux/fs.h>
#include <semaphore>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace pellor;
using namespace pellor::test;
namespace fs = std::filesystem;

namespace {

using Box = ScriptedPrompter::Box;

// Builds the script entry for a question that the user answers with Yes. The tests change text or
// answer afterwards where a case differs.
Box yes(QString text, QString title, PromptIcon icon = PromptIcon::Question) {
    return {std::move(text), std::move(title), icon, PromptButtons::YesNo, PromptAnswer::Yes};
}
// The same question as yes() makes, answered with No.
Box no(QString text, QString title, PromptIcon icon = PromptIcon::Question) {
    return {std::move(text), std::move(title), icon, PromptButtons::YesNo, PromptAnswer::No};
}
// A question whose Yes cannot be undone: Enter answers No.
Box defaultNo(Box box) {
    // Only the buttons change. The scripted answer stays, so defaultNo(yes(...)) stands for a user
    // who deliberately chooses Yes although Enter would mean No.
    box.buttons = PromptButtons::YesNoDefaultNo;
    return box;
}
// Unlike the questions, a plain message has the warning icon unless the test names another one.
Box ok(QString text, QString title, PromptIcon icon = PromptIcon::Warning) {
    return {std::move(text), std::move(title), icon, PromptButtons::Ok, PromptAnswer::Ok};
}

// The plain form of the question. Tests append to its text where the window adds a sentence, such
// as one about overlaps or about a Backup folder that Pellor did not make.
Box installQuestion(const QString& mod) {
    return yes("You have selected the " + mod + " mod. Do you want to install it?",
               "Install " + mod + " mod?");
}
Box uninstallQuestion(const QString& mod) {
    return yes("Are you sure you want to uninstall the " + mod + " mod?",
               "Uninstall " + mod + " mod?");
}
// The sentence about uninstalling first is added only for an installed mod. The scripted answer is
// Yes; a test that wants No overwrites it.
Box removeQuestion(const QString& mod, bool installed) {
    return defaultNo(yes("Are you sure you want to remove the " + mod +
                             " mod from your hard drive?" +
                             (installed ? " It is installed: it will be uninstalled first." : ""),
                         "Remove " + mod + " mod?"));
}
// Begins with a space because it is joined directly to a name: "It appears that the Alpha" and
// this text make one sentence.
const QString AlreadyInstalled = QStringLiteral(" mod is already installed. Continue?");
// The middle sentence depends on how many game files hold the mod's own bytes, so the caller
// passes it in; the text around it is fixed.
QString notInstalled(const char* deleted) {
    return QStringLiteral("This mod does not appear to be installed. If there is no backup for a "
                          "file, it will be deleted and not replaced. ") +
           deleted + QStringLiteral(" Continue anyway?");
}
const QString NotInstalled =
    notInstalled("No game file holds this mod's own bytes: nothing will be deleted.");
// Both answers share text, title, icon and buttons, so a test can run the same question with Yes
// and with No.
Box notInstalledQuestion(bool goOn, const QString& text = NotInstalled) {
    return defaultNo(goOn ? yes(text, "Mod not installed", PromptIcon::Warning)
                          : no(text, "Mod not installed", PromptIcon::Warning));
}
// The failure box: its text is looked at by the test itself.
Box failureBox(QString start = {}) {
    // The given start is compared as a prefix. An empty start accepts whatever text comes, and the
    // test then reads the real one from the boxes the prompter has recorded.
    Box box = ok(std::move(start), QStringLiteral("Pellor"));
    box.textIsPrefix = true;
    return box;
}
// Lets the window paint what it changed last, as the event loop would.
void settle() {
    // PaintSpy learns of a caption when it is painted, so the last caption of an operation is
    // missing until pending paints are delivered. User input is held back so that nothing new can
    // start here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
const Box FolderGone = ok(QStringLiteral("The folder you have selected no longer exists. Please "
                                         "check to see if it has been renamed or moved."),
                          QStringLiteral("Folder not found."));

// What the window painted while an operation ran: every caption the two
// buttons showed, and the bar with the list's height and the pointer.
class PaintSpy : public QObject {
public:
    // Each list begins with the caption shown at creation, so the expected lists in the tests
    // begin with it too. Qt drops the event filters when the spy is destroyed, which lets a test
    // confine a spy to a block and use a new one for the next operation.
    explicit PaintSpy(MainWindow& w)
        : install{w.installButton->text()}, uninstall{w.uninstallButton->text()}, m_w(w) {
        // The common pointer type is spelled out because buttons and bar have different classes,
        // from which the list's type could not be deduced.
        for (QWidget* watched :
             std::initializer_list<QWidget*>{w.installButton, w.uninstallButton, w.progressBar}) {
            watched->installEventFilter(this);
        }
    }
    QStringList install, uninstall; // captions from the one at the start, each change once
    // Set by a paint of the bar. A bar that was made visible but hidden again before it was
    // painted does not count.
    bool barSeen = false;
    int listHeightWithBar = 0;
    bool hourglassWithBar = false;
    bool installEnabledWithBar = false, uninstallEnabledWithBar = false;
    std::function<void()> onBar;                   // at the bar's first paint
    std::function<void(const QString&)> onCaption; // at each new caption

protected:
    // Sees the events of the watched widgets before they do. It returns false on each path, so the
    // widgets still handle their events and the window behaves as without a spy. A caption that is
    // replaced before a paint is not recorded.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) {
            return false;
        }
        if (watched == m_w.progressBar) {
            if (!barSeen && onBar) {
                onBar();
            }
            // Uninstall gives the list its height back before it hides the
            // bar, so only the bar's first paint tells the shortened height.
            if (!barSeen) {
                listHeightWithBar = m_w.modList->height();
            }
            barSeen = true;
            // Stays true once one paint of the bar has found the busy pointer. Later paints, when
            // the pointer may already be back, do not clear it.
            hourglassWithBar = hourglassWithBar || m_w.cursor().shape() == Qt::BusyCursor;
            installEnabledWithBar = installEnabledWithBar || m_w.installButton->isEnabled() ||
                                    m_w.installItem->isEnabled();
            uninstallEnabledWithBar = uninstallEnabledWithBar || m_w.uninstallButton->isEnabled() ||
                                      m_w.uninstallItem->isEnabled();
            return false;
        }
        // The bar has been dealt with above, so what is left is one of the two buttons. That makes
        // the choice between two lists complete and the cast valid.
        QStringList& list = watched == m_w.installButton ? install : uninstall;
        const QString caption = static_cast<QPushButton*>(watched)->text();
        // Repeated paints of one caption collapse into one entry, since only the last entry is
        // compared. A caption that comes back later is recorded again, so an install begins and
        // ends with "Install Mod".
        if (list.isEmpty() || list.back() != caption) {
            list << caption;
            if (onCaption) {
                onCaption(caption);
            }
        }
        return false;
    }

private:
    MainWindow& m_w;
};

// Manager, "Uninstall all mods" with its letter, as a player chooses it, and
// the boxes it asks answered.
void chooseUninstallAllMods(MainWindow& w, const ScriptedPrompter& prompter) {
    QMenuBar* bar = w.menuBar();
    // The title of the Manager menu has no widget of its own; its place inside the menu bar is
    // asked for and clicked in the middle.
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(w.managerMenu->menuAction()).center());
    // The letter reaches the menu only once it is open. A failure here returns from this helper,
    // not from the test that called it.
    QTRY_VERIFY(w.managerMenu->isVisible());
    QTest::keyClick(w.managerMenu, Qt::Key_A);
    // Waits until the scripted boxes have been used up, because the key press may return before
    // the question has been asked.
    QTRY_VERIFY(prompter.done());
}

// Loads the installed list afresh and returns its rows. An empty list is returned as its
// placeholder text in a single entry, so the tests compare both cases in the same way.
QStringList installedList(MainWindow& w) {
    QStringList names;
    const ModListView* list = w.loadInstalledMods()->installedModList;
    return list->showsEmptyText() ? QStringList{list->emptyText()} : list->rowTexts();
}

// Every way out leaves the window idle: controls enabled, captions and
// pointer back, no bar, the list at full height.
void verifyIdle(MainWindow& w) {
    // Button and menu item are checked as pairs, since each command can be started from either and
    // both have to be available again.
    QVERIFY(w.installButton->isEnabled() && w.installItem->isEnabled());
    QVERIFY(w.uninstallButton->isEnabled() && w.uninstallItem->isEnabled());
    QCOMPARE(w.installButton->text(), QStringLiteral("Install Mod"));
    QCOMPARE(w.uninstallButton->text(), QStringLiteral("Uninstall Mod"));
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(w.progressBar->isHidden());
    // 316 is the full height of the list; while the bar shows, the tests expect 19 less.
    QCOMPARE(w.modList->height(), 316);
}

// A file even root cannot delete, while the guard lives; false when the
// file system or the process cannot make one.
class Immutable {
public:
    // Tries to set the flag at once. Whether it worked is told by on(), which a test has to ask
    // before it relies on the file being undeletable.
    explicit Immutable(const fs::path& file) : m_file(file) { m_on = set(true); }
    // Takes back only what the constructor managed to set. Declared after the fixture, a guard is
    // destroyed before it, so the file can be deleted again by the time the fixture ends.
    ~Immutable() {
        if (m_on) {
            set(false);
        }
    }
    bool on() const { return m_on; }

private:
    bool set(bool on) const {
        // Opening for reading is enough, as the ioctl changes the flags of the inode and not the
        // contents. It also works for taking the flag off, when the file cannot be opened for
        // writing.
        const int fd = ::open(m_file.c_str(), O_RDONLY);
        if (fd < 0) {
            return false;
        }
        // The present flags are read first and a single bit is changed, because the second call
        // replaces the whole set. If reading fails, nothing is written.
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
    fs::path m_file;
    bool m_on = false;
};

} // namespace

// Boxes are scripted before the command that shows them, and verifyPrompter() compares afterwards.
// An install returns to its caller while the work is still waiting to run, so operations are
// started through runOperation(), and the checks after it see their outcome.
class FlowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    // Install and uninstall without a mod to act on; removal says nothing.
    void nothingToActOn_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("placeholder");
        // Three operations in two states give six rows. Without a selection there is a mod that is
        // not chosen; in the placeholder state there is no mod at all.
        for (const char* op : {"install", "uninstall", "remove"}) {
            QTest::addRow("%s, no selection", op) << QString(op) << false;
            QTest::addRow("%s, placeholder", op) << QString(op) << true;
        }
    }
    void nothingToActOn() {
        QFETCH(QString, operation);
        QFETCH(bool, placeholder);
        MainWindowFixture f;
        // The placeholder line appears because the mods folder is left empty.
        if (!placeholder) {
            f.mod("Alpha");
        }
        MainWindow& w = f.start();
        if (placeholder) {
            // A click on the empty text selects nothing: it is no row.
            QTest::mouseClick(w.modList->viewport(), Qt::LeftButton, {}, QPoint(20, 6));
            QVERIFY(w.showsNoModsLine());
            QCOMPARE(w.selectedModText(), QString());
        } else {
            w.modList->clearSelection();
        }
        // Nothing is scripted for a removal, as it says nothing when it has no mod to act on.
        if (operation != "remove") {
            f.prompter.expect(
                placeholder
                    ? ok(QStringLiteral("You must place a mod into the mods\\(mod's "
                                        "name) folder before you can install. The "
                                        "Readme.txt file explains how."),
                         QStringLiteral("Install mod first"))
                    : ok(QStringLiteral("Please select a mod."), QStringLiteral("Select a mod")));
        }
        w.setCursor(Qt::WaitCursor); // the early ways out set the default pointer
        if (operation == "install") {
            QVERIFY(runOperation(w, [&] { w.installSelectedMod(); }));
        } else if (operation == "uninstall") {
            QVERIFY(runOperation(w, [&] { w.uninstallSelectedMod(); }));
        } else {
            QVERIFY(runOperation(w, [&] { w.removeSelectedMod(); }));
            // Removal leaves the pointer as it found it in this case. The wait pointer set above
            // is taken off by hand, otherwise verifyIdle() would trip over it.
            w.unsetCursor();
        }
        verifyPrompter(f.prompter);
        verifyIdle(w);
        QCOMPARE(f.shell.opened.size(), 0u);
    }

    // A mod folder named as the empty list's placeholder line is a mod like
    // any other: the commands work beside it, the panel, the questions, the
    // analyzer and the editor take it as a mod.
    void aModNamedAsThePlaceholderLineIsAMod() {
        MainWindowFixture f;
        const QString name = QStringLiteral("(No mods found.)");
        // One file in the mod lets the panel's count of 1 show that the folder is read as a mod.
        f.modFile(name.toStdString(), "odf/a.odf", "mod");
        f.mod("Beta");
        MainWindow& w = f.start();
        QVERIFY(showActive(w));
        QVERIFY(w.installButton->isEnabled() && w.uninstallButton->isEnabled());
        QVERIFY(w.refreshButton->isEnabled() && w.modList->isEnabled());
        QVERIFY(!w.showsNoModsLine());

        // The bracket sorts before the letter B, so this mod is row 0 and Beta is row 1.
        clickRow(w.modList, 0);
        QCOMPARE(w.selectedModText(), name);
        QCOMPARE(w.modFileCountLabel->text(), QStringLiteral("Number of files in current mod: 1"));
        // Answering No is enough: the question already shows that Return in the list took this
        // name for a mod.
        f.prompter.expect(no("You have selected the " + name + " mod. Do you want to install it?",
                             "Install " + name + " mod?"));
        QVERIFY(runOperation(w, [&] { QTest::keyClick(w.modList, Qt::Key_Return); }));
        verifyPrompter(f.prompter);

        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(w.analyzerWindow());
        const QTreeWidgetItem* root = w.analyzerWindow()->folderTree->topLevelItem(0);
        // Two children for two mods: this one and Beta. The odd name is neither left out nor read
        // as an empty list.
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(root->child(0)->text(0), name);
        w.analyzerWindow()->close();

        // A shortcut reaches the window that is active, and closing the analyzer does not
        // guarantee that this is the main window. Without the wait Ctrl+E could get lost.
        w.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
        ModInfoEditor* e = w.modInfoEditor();
        QVERIFY(e);
        QTest::keyClick(e->modChooser, Qt::Key_Down);
        QCOMPARE(e->modChooser->currentText(), name);
        // The chooser in the editor and the list in the main window have to agree on the mod.
        QCOMPARE(w.selectedModText(), name);
        QTest::keyClicks(e->authorEdit, QStringLiteral("Ann"));
        f.prompter.expect(yes(
            QStringLiteral(
                "Are you sure you want to make the ModInfo.txt file of the (No mods found.) mod?"),
            QStringLiteral("Make file?")));
        QTest::mouseClick(e->makeFileButton, Qt::LeftButton);
        verifyPrompter(f.prompter);
        QVERIFY(TempPrefix::readFile(f.mod(name.toStdString()) / "ModInfo.txt")
                    .starts_with("Author: Ann\r\n"));
    }

    // The first question answered No: nothing changes, no caption moved.
    void firstQuestionAnsweredNo_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("install") << QStringLiteral("install");
        QTest::newRow("uninstall") << QStringLiteral("uninstall");
        QTest::newRow("remove") << QStringLiteral("remove");
    }
    void firstQuestionAnsweredNo() {
        QFETCH(QString, operation);
        MainWindowFixture f;
        f.gameFile("odf/a.odf", "game");
        f.modFile("Alpha", "odf/a.odf", "mod");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        Box first = operation == "install"     ? installQuestion("Alpha")
                    : operation == "uninstall" ? uninstallQuestion("Alpha")
                                               : removeQuestion("Alpha", false);
        // The helpers script a Yes, so the answer is turned round once here for the three
        // operations.
        first.answer = PromptAnswer::No;
        f.prompter.expect(first);
        // Created before the operation starts, because a spy can report only what is painted after
        // it was installed.
        PaintSpy spy(w);
        if (operation == "install") {
            QVERIFY(runOperation(w, [&] { w.installSelectedMod(); }));
        } else if (operation == "uninstall") {
            QVERIFY(runOperation(w, [&] { w.uninstallSelectedMod(); }));
        } else {
            QVERIFY(runOperation(w, [&] { w.removeSelectedMod(); }));
        }
        verifyPrompter(f.prompter);
        verifyIdle(w);
        // No paint of the bar means that no work began. The different bytes in game and mod would
        // show a copy, and the missing Backup folder shows that nothing was saved.
        QVERIFY(!spy.barSeen);
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "game");
        QVERIFY(fs::exists(f.mod("Alpha") / "odf/a.odf"));
        QVERIFY(!fs::exists(f.mod("Alpha") / "Backup"));
    }

    // Install, then uninstall: the captions in their order, the hourglass
    // and the bar below the shortened list; the beep; the installed list.
    void installThenUninstall() {
        MainWindowFixture f;
        // The three kinds of file behave differently. a.odf exists in the game and has to be saved
        // and given back, new.odf is added and has to be deleted again, and ModInfo.txt counts as
        // a file of the mod but is not copied into the game.
        f.gameFile("odf/ships/a.odf", "game a");
        f.modFile("Alpha", "odf/ships/a.odf", "mod a");
        f.modFile("Alpha", "odf/new.odf", "mod new");
        f.modFile("Alpha", "ModInfo.txt", "Author: A\r\n");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        QCOMPARE(w.modFileCountLabel->text(), QStringLiteral("Number of files in current mod: 3"));

        f.prompter.expect(installQuestion("Alpha"));
        {
            // The spy lives in a block of its own, so the uninstall further down gets a new one
            // whose lists begin with the captions of that moment.
            PaintSpy spy(w);
            QVERIFY(runOperation(w, [&] { QTest::mouseClick(w.installButton, Qt::LeftButton); }));
            // The last caption, "Install Mod", is set at the end of the work; without this call it
            // might not have been painted when the lists are compared.
            settle();
            verifyPrompter(f.prompter);
            QCOMPARE(spy.install, (QStringList{"Install Mod", "Installing", "Creating backup",
                                               "Copying files", "Install Mod"}));
            // An install leaves the caption of the other button alone, so its list keeps the
            // single entry from the start.
            QCOMPARE(spy.uninstall, QStringList{QStringLiteral("Uninstall Mod")});
            QVERIFY(spy.barSeen && spy.hourglassWithBar);
            // 316 - 19 = 297, taken at the first paint of the bar.
            QCOMPARE(spy.listHeightWithBar, 316 - 19);
        }
        verifyIdle(w);
        QCOMPARE(f.prompter.beeps, 1);
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/ships/a.odf"), "mod a");
        QVERIFY(!fs::exists(f.prefix.gameHost() / "ModInfo.txt"));
        QCOMPARE(installedList(w), QStringList{QStringLiteral("Alpha")});
        QCOMPARE(w.selectedModText(), QStringLiteral("Alpha"));

        f.prompter.expect(uninstallQuestion("Alpha"));
        {
            PaintSpy spy(w);
            // Backspace in the list is the key for uninstalling.
            QVERIFY(runOperation(w, [&] { QTest::keyClick(w.modList, Qt::Key_Backspace); }));
            verifyPrompter(f.prompter);
            QCOMPARE(spy.uninstall,
                     (QStringList{"Uninstall Mod", "Uninstalling", "Deleting files",
                                  "Restoring backup", "Deleting backup", "Uninstall Mod"}));
            QVERIFY(spy.barSeen && spy.hourglassWithBar);
            QCOMPARE(spy.listHeightWithBar, 316 - 19);
        }
        verifyIdle(w);
        // Still one beep, the one from the install: an uninstall ends silently.
        QCOMPARE(f.prompter.beeps, 1);
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/ships/a.odf"), "game a");
        // The game had no such file, so there is no saved copy to bring back and the uninstall has
        // to delete it.
        QVERIFY(!fs::exists(f.prefix.gameHost() / "odf/new.odf"));
        QCOMPARE(installedList(w), QStringList{QStringLiteral("(No mods found.)")});
        QCOMPARE(w.selectedModText(), QStringLiteral("Alpha"));
    }

    // After every install, uninstall, removal and "Uninstall all mods" the
    // game's files are counted afresh and shown, the panel shows what is
    // selected now, and the list has the focus back, so that the arrow keys
    // and the next Ctrl+U act on the selection the player sees.
    void afterEachOperationTheCountPanelAndFocusAreCurrent() {
        MainWindowFixture f;
        // Seven files, g0 to g6, none of which any mod here replaces. Alpha adds three new ones,
        // so the count goes from 7 to 10 and back to 7 after an uninstall.
        for (int i = 0; i < 7; ++i) {
            f.gameFile("odf/g" + std::to_string(i) + ".odf");
        }
        for (const char* file : {"odf/a1.odf", "odf/a2.odf", "odf/a3.odf"}) {
            f.modFile("Alpha", file, "alpha");
        }
        f.modFile("Beta", "odf/b.odf", "beta");
        f.modFile("Gamma", "odf/c.odf", "gamma");
        MainWindow& w = f.start();
        // Focus can be asked for only in an active window, and this test compares the focus widget
        // several times.
        QVERIFY(showActive(w));
        const auto count = [&] {
            return w.gameFileCountLabel->text();
        };
        QCOMPARE(count(), QStringLiteral("7"));

        clickRow(w.modList, 0);
        f.prompter.expect(installQuestion("Alpha"));
        QVERIFY(runOperation(w, [&] { QTest::keyClick(w.modList, Qt::Key_Return); }));
        verifyPrompter(f.prompter);
        QCOMPARE(count(), QStringLiteral("10"));
        QCOMPARE(QApplication::focusWidget(), w.modList);
        // The key goes to the widget that has the focus instead of to the list by name. If the
        // focus were elsewhere, the selection would not move and the next line would fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(w.selectedModText(), QStringLiteral("Beta"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(w.selectedModText(), QStringLiteral("Alpha"));

        // Started from its button, the uninstall gives the focus back too.
        f.prompter.expect(uninstallQuestion("Alpha"));
        // A click can give the focus to the button itself, so this is the case in which the window
        // has to hand it back to the list.
        QVERIFY(runOperation(w, [&] { QTest::mouseClick(w.uninstallButton, Qt::LeftButton); }));
        verifyPrompter(f.prompter);
        QCOMPARE(count(), QStringLiteral("7"));
        QCOMPARE(QApplication::focusWidget(), w.modList);

        f.prompter.expect(installQuestion("Alpha"));
        QVERIFY(runOperation(w, [&] { QTest::keyClick(w.modList, Qt::Key_Return); }));
        verifyPrompter(f.prompter);
        QCOMPARE(count(), QStringLiteral("10"));
        // With a single installed mod the question names no number; with two it reads "all 2
        // installed mods", as uninstallAllMods() expects.
        f.prompter.expect(
            defaultNo(yes(QStringLiteral("Are you sure you want to uninstall the installed mod?"),
                          QStringLiteral("Uninstall all mods?"))));
        QVERIFY(runOperation(w, [&] { chooseUninstallAllMods(w, f.prompter); }));
        verifyPrompter(f.prompter);
        QCOMPARE(count(), QStringLiteral("7"));

        // Removed, the mod leaves the panel with its line.
        w.activateWindow();
        // Menu and question boxes may have taken the activation away. The Delete key below needs
        // the main window to have it again.
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QCOMPARE(w.modFileCountLabel->text(), QStringLiteral("Number of files in current mod: 3"));
        f.prompter.expect(removeQuestion("Alpha", false));
        QVERIFY(runOperation(w, [&] { QTest::keyClick(w.modList, Qt::Key_Delete); }));
        verifyPrompter(f.prompter);
        QCOMPARE(w.modNames(), (QStringList{"Beta", "Gamma"}));
        // After a removal no neighbouring mod is selected in place of the one that is gone, so a
        // second Delete has nothing to act on.
        QCOMPARE(w.selectedModText(), QString());
        QVERIFY(w.modFileCountLabel->text() != QStringLiteral("Number of files in current mod: 3"));
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("(No mod selected)"));
        QCOMPARE(w.modSizeLabel->text(), QStringLiteral("Size of current mod: (No mod selected)"));
    }

    // An installed mod installed again: answered No nothing changes; Yes
    // uninstalls it silently first, so Backup holds the game's own file.
    void reinstall() {
        MainWindowFixture f;
        f.gameFile("odf/a.odf", "game");
        f.modFile("Alpha", "odf/a.odf", "mod");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        f.prompter.expect(installQuestion("Alpha"));
        QVERIFY(runOperation(w, [&] { w.installSelectedMod(); }));
        // The first install has beeped. Starting again from 0 makes the next two checks speak for
        // the reinstall alone.
        f.prompter.beeps = 0;
        // The mod's file is changed after it was installed. The game still holds "mod", so "mod 2"
        // can get there only through a reinstall that really copied.
        TempPrefix::writeFile(f.mod("Alpha") / "odf/a.odf", "mod 2");

        f.prompter.expect(installQuestion("Alpha"));
        f.prompter.expect(no("It appears that the Alpha" + AlreadyInstalled,
                             QStringLiteral("Continue installation?"), PromptIcon::Warning));
        {
            PaintSpy spy(w);
            QVERIFY(runOperation(w, [&] { w.installSelectedMod(); }));
            settle();
            // The first question is answered Yes and the second No, so the install stops before it
            // saves or copies anything.
            QVERIFY(!spy.install.contains(QStringLiteral("Creating backup")));
            QVERIFY(!spy.barSeen);
        }
        verifyPrompter(f.prompter);
        verifyIdle(w);
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "mod");
        QCOMPARE(f.prompter.beeps, 0);

        f.prompter.expect(installQuestion("Alpha"));
        f.prompter.expect(yes("It appears that the Alpha" + AlreadyInstalled,
                              QStringLiteral("Continue installation?"), PromptIcon::Warning));
        {
            PaintSpy spy(w);
            QVERIFY(runOperation(
                w, [&] { w.installSelectedMod(); })); // no uninstall question: the install skips it
            settle();
            // Entry 0 is the caption from the start, so entry 1 is the first change: the uninstall
            // button shows its own work although the install was started.
            QCOMPARE(spy.uninstall.at(1), QStringLiteral("Uninstalling"));
            QCOMPARE(spy.uninstall.back(), QStringLiteral("Uninstall Mod"));
            QCOMPARE(spy.install.back(), QStringLiteral("Install Mod"));
            QVERIFY(spy.install.contains(QStringLiteral("Copying files")));
        }
        verifyPrompter(f.prompter);
        verifyIdle(w);
        QCOMPARE(f.prompter.beeps, 1);
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "mod 2");
        // If the old install were not taken out first, the copy saved here would be the mod's file
        // from the game, and the game's own "game" would be lost.
        QCOMPARE(TempPrefix::readFile(f.mod("Alpha") / "Backup/odf/a.odf"), "game");
    }

    // The folder gone since the list was built: "Folder not found." after
    // the silent rescan, and nothing written.
    void folderGoneBeforeTheRescan_data() {
        QTest::addColumn<bool>("install");
        QTest::newRow("install") << true;
        QTest::newRow("uninstall") << false;
    }
    void folderGoneBeforeTheRescan() {
        QFETCH(bool, install);
        MainWindowFixture f;
        f.gameFile("odf/a.odf", "game");
        f.modFile("Alpha", "odf/a.odf", "mod");
        if (!install) {
            // An uninstall has to find what looks like an installed mod at the start, so a Backup
            // is prepared for it.
            TempPrefix::makeInstalledBackup(f.mod("Alpha"));
        }
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        // The window has already built its list, so it still offers Alpha while the disk holds the
        // same folder under another name.
        fs::rename(f.mod("Alpha"), f.prefix.modsHost() / "Moved");
        if (install) {
            f.prompter.expect(installQuestion("Alpha"));
        } else {
            // Its Backup went with it: asked about first.
            f.prompter.expect(uninstallQuestion("Alpha"));
            f.prompter.expect(notInstalledQuestion(true));
        }
        f.prompter.expect(FolderGone);
        QVERIFY(
            runOperation(w, [&] { install ? w.installSelectedMod() : w.uninstallSelectedMod(); }));
        verifyPrompter(f.prompter);
        verifyIdle(w);
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "game");
        // The rescan has replaced the stale list: Alpha is gone and the folder is listed under its
        // new name.
        QCOMPARE(w.modNames(), QStringList{QStringLiteral("Moved")});
        QCOMPARE(f.prompter.beeps, 0);
    }

    // Uninstalling a mod that is not installed: the question says how many
    // files go, and No, its default, keeps everything. Yes deletes only the
    // game files that hold the mod's bytes: nothing comes back for them.
    void uninstallNotInstalled_data() {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void uninstallNotInstalled() {
        QFETCH(bool, goOn);
        MainWindowFixture f;
        // a.odf in the game differs from the mod's file, while b.odf holds the same bytes. That
        // makes exactly one file that the uninstall would delete, which is the number in the
        // question.
        f.gameFile("odf/a.odf", "game");
        f.gameFile("odf/b.odf", "mod");
        f.modFile("Alpha", "odf/a.odf", "mod");
        f.modFile("Alpha", "odf/b.odf", "mod");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        f.prompter.expect(uninstallQuestion("Alpha"));
        f.prompter.expect(notInstalledQuestion(
            goOn, notInstalled("1 game file holds this mod's own bytes and will be deleted.")));
        PaintSpy spy(w);
        QVERIFY(runOperation(w, [&] { w.uninstallSelectedMod(); }));
        verifyPrompter(f.prompter);
        verifyIdle(w);
        // The bar belongs to the work that follows a Yes; with No it is not painted.
        QCOMPARE(spy.barSeen, goOn);
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "game");
        // After Yes b.odf is gone, after No it is still there. a.odf keeps "game" in both cases,
        // because its bytes are not the mod's.
        QCOMPARE(fs::exists(f.prefix.gameHost() / "odf/b.odf"), !goOn);
        QVERIFY(!fs::exists(f.mod("Alpha") / "Backup"));
    }

    // A reinstall takes the earlier install out first without a question
    // of its own: the saved copy stays the game's own file.
    void reinstall_asksNoUninstallQuestion() {
        MainWindowFixture f;
        f.gameFile("odf/a.odf", "game");
        f.modFile("Alpha", "odf/a.odf", "mod");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        f.prompter.expect(yes("You have selected the Alpha mod. Do you want to install it?",
                              "Install Alpha mod?"));
        QVERIFY(runOperation(w, [&] { w.installSelectedMod(); }));
        f.prompter.expect(yes("You have selected the Alpha mod. Do you want to install it?",
                              "Install Alpha mod?"));
        // For the second install only these two boxes are scripted. A question from the uninstall
        // inside it would be a box the script does not hold.
        f.prompter.expect(yes("It appears that the Alpha mod is already installed. Continue?",
                              "Continue installation?", PromptIcon::Warning));
        QVERIFY(runOperation(w, [&] { w.installSelectedMod(); }));
        verifyPrompter(f.prompter);
        verifyIdle(w);
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), std::string("mod"));
        QCOMPARE(TempPrefix::readFile(f.mod("Alpha") / "Backup/odf/a.odf"), std::string("game"));
    }

    // Overlaps told before they happen; the installed list in install order.
    void overlapsInTheQuestionsAndTheInstallOrder() {
        MainWindowFixture f;
        f.gameFile("odf/a.odf", "game a");
        f.modFile("Zulu", "odf/a.odf", "zulu a");
        f.modFile("Zulu", "odf/z.odf", "zulu z");
        // A.odf and Zulu's a.odf are the same file to the game, despite the letter case. Their
        // bytes differ, so this is a real overlap.
        f.modFile("Alpha", "odf/A.odf", "alpha a");
        f.modFile("Alpha", "odf/z.odf", "zulu z"); // the same bytes: no overlap to tell
        {
            // Zulu is installed through the engine before the window starts, so the window has to
            // find it on disk instead of remembering its own work. The block ends the engine's
            // life before the window opens.
            FileSystemService files{PathMapper(f.prefix.path())};
            QVERIFY(ModEngine(files, std::string(TempPrefix::GameDirectory),
                              std::string(TempPrefix::PellorDirectory))
                        .install("Zulu", 0)
                        .ok());
        }
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        Box install = installQuestion("Alpha");
        // One file, although two names are shared: z.odf has the same bytes in both mods, so
        // replacing it changes nothing worth telling.
        install.text += " It replaces 1 file of installed mods (Zulu).";
        f.prompter.expect(install);
        QVERIFY(runOperation(w, [&] { QTest::mouseClick(w.installButton, Qt::LeftButton); }));
        verifyPrompter(f.prompter);
        // Zulu went in first and stands first; alphabetical order would turn the two round.
        QCOMPARE(installedList(w), (QStringList{"Zulu", "Alpha"}));

        QVERIFY(w.selectMod(QStringLiteral("Zulu")));
        Box uninstall = uninstallQuestion("Zulu");
        // Here both files count. Alpha was installed later and also brought z.odf, so its version
        // stays for a.odf and for z.odf, whether or not the bytes are equal.
        uninstall.text += " For 2 of its files, the version of Alpha stays.";
        // With No the mods stay installed, which the question about the top mod below depends on.
        uninstall.answer = PromptAnswer::No;
        f.prompter.expect(uninstall);
        QVERIFY(runOperation(w, [&] { QTest::keyClick(w.modList, Qt::Key_Backspace); }));
        verifyPrompter(f.prompter);
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "alpha a");

        // The top mod's question is the plain one.
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        Box top = uninstallQuestion("Alpha");
        top.answer = PromptAnswer::No;
        f.prompter.expect(top);
        QVERIFY(runOperation(w, [&] { QTest::keyClick(w.modList, Qt::Key_Backspace); }));
        verifyPrompter(f.prompter);
    }

    // Uninstall all from the Manager menu, opened by a click and chosen by its letter: the question
    // names the count; No changes nothing; Yes takes the mods out newest first, which gives back
    // the game as it was, bytes and times.
    // A mod installed into one copy of the game, seen from another chosen
    // with Change A2 Directory: listed as installed there, and Ctrl+U says
    // so and changes nothing in either game.
    void aModIsUndoneOnlyInTheGameItWentInto() {
        MainWindowFixture f;
        const QString copy = QStringLiteral("C:\\Games\\Armada II copy");
        f.gameFile("Armada2.exe", "the game");
        f.gameFile("odf/a.odf", "game a");
        // The copy has different bytes in a.odf, so a command that worked on the wrong game would
        // show in one of the two snapshots.
        TempPrefix::writeFile(f.prefix.host(copy.toStdString()) / "Armada2.exe", "the game");
        TempPrefix::writeFile(f.prefix.host(copy.toStdString()) / "odf/a.odf", "copy's a");
        f.modFile("Alpha", "odf/a.odf", "mod");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        f.prompter.expect(installQuestion("Alpha"));
        QVERIFY(runOperation(w, [&] { w.installSelectedMod(); }));
        // Both snapshots are taken after the install, so they hold the state that the refused
        // uninstall has to leave as it is.
        const Snapshot first = snapshot(f.prefix.gameHost());
        const Snapshot second = snapshot(f.prefix.host(copy.toStdString()));

        w.changeGameDirectoryItem->trigger();
        GameDirectoryDialog& d = *w.gameDirectoryDialog();
        d.directoryEdit->setText(copy);
        QTest::mouseClick(d.okButton, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(w.gameDirectory()), copy);
        // The dialog does not have to be gone when the click returns, so the test waits until the
        // main window no longer holds it.
        QTRY_VERIFY(w.gameDirectoryDialog() == nullptr);

        w.installedModsItem->trigger();
        const QString where = QString::fromLatin1(TempPrefix::GameDirectory.data());
        // The list names the mod with a remark, and the tooltip of the row names the game
        // directory it went into.
        QCOMPARE(installedList(w), QStringList{"Alpha (in another game)"});
        QCOMPARE(
            w.installedModsWindow()->installedModList->rowIndex(0).data(Qt::ToolTipRole).toString(),
            "Installed into " + where + ", not into the game directory in use");
        QVERIFY(showActive(w));
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        // A single message with OK stands in place of the usual uninstall question: there is
        // nothing to decide, as the command is refused.
        f.prompter.expect(ok("The Alpha mod is installed into the game directory " + where +
                                 ", not into the one in use (" + copy +
                                 "). To change it, first choose that game directory with Change "
                                 "A2 Directory in the Manager menu.",
                             QStringLiteral("Pellor")));
        QVERIFY(runOperation(w, [&] { QTest::keyClick(&w, Qt::Key_U, Qt::ControlModifier); }));
        QTRY_VERIFY(f.prompter.done());
        verifyPrompter(f.prompter);
        QCOMPARE(snapshot(f.prefix.gameHost()), first);
        QCOMPARE(snapshot(f.prefix.host(copy.toStdString())), second);
        // The saved copies belong to the other game and have to remain, so that the mod can still
        // be uninstalled there.
        QVERIFY(fs::exists(f.mod("Alpha") / "Backup"));
    }

    // Ctrl+U, Enter, Enter on a mod that is not installed, with the real
    // boxes: the first question's Enter goes on, the second's keeps the game.
    void ctrlUEnterEnter_onAModThatIsNotInstalled_deletesNothing() {
        MainWindowFixture f;
        WidgetPrompter boxes;
        // Puts real message boxes in place of the scripted ones. The scripted prompter only knows
        // which answer it should give, not which button Enter presses.
        f.realPrompter = &boxes;
        // Game and mod hold the same bytes, so a Yes to the second question would delete this
        // file. That it survives shows that Enter meant No there.
        f.gameFile("odf/a.odf", "mod");
        f.modFile("Alpha", "odf/a.odf", "mod");
        MainWindow& w = f.start();
        QVERIFY(showActive(w));
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        QStringList seen;
        QTimer enter;
        // A real message box blocks in an event loop of its own, and the test cannot press keys
        // after the command until the box is closed. The timer keeps firing inside that loop,
        // notes the text of the box it finds and presses Enter.
        connect(&enter, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen << box->text();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        enter.start(10);
        QVERIFY(runOperation(w, [&] { QTest::keyClick(&w, Qt::Key_U, Qt::ControlModifier); }));
        enter.stop();
        // Exactly two boxes: the question about the uninstall and the warning. A third would mean
        // that something went on after the No.
        QCOMPARE(seen.size(), 2);
        QVERIFY(
            seen.back().startsWith(QStringLiteral("This mod does not appear to be installed.")));
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "mod");
    }

    // The sentences the questions are built of: counts, names, plurals.
    void questionSentences_countsAndNames() {
        // Each case holds the number of files with the mod names, and the two sentences made of
        // them. "file" or "files" follows the number of files, while "version stays" or "versions
        // stay" follows the number of mods. No overlap gives empty sentences.
        const struct {
            Overlap overlap;
            const char* install;
            const char* uninstall;
        } cases[] = {
            {{0, {}}, "", ""},
            {{1, {"Border Patrol"}},
             " It replaces 1 file of installed mods (Border Patrol).",
             " For 1 of its files, the version of Border Patrol stays."},
            {{12, {"Border Patrol", "Klingon Weapons"}},
             " It replaces 12 files of installed mods (Border Patrol, Klingon Weapons).",
             " For 12 of its files, the versions of Border Patrol and Klingon Weapons stay."},
            {{3, {"A", "B", "C"}},
             " It replaces 3 files of installed mods (A, B, C).",
             " For 3 of its files, the versions of A, B and C stay."},
            {{2, {"Fleet %1", "%2 Ships"}},
             " It replaces 2 files of installed mods (Fleet %1, %2 Ships).",
             " For 2 of its files, the versions of Fleet %1 and %2 Ships stay."},
        };
        // The names with %1 and %2 show that they come through as they are: a sentence filled in
        // by successive replacements could put the next value into a name.
        for (const auto& c : cases) {
            QCOMPARE(installOverlapSentence(c.overlap), QString::fromUtf8(c.install));
            QCOMPARE(uninstallOverlapSentence(c.overlap), QString::fromUtf8(c.uninstall));
        }
        // Zero, one and several files have wordings of their own. Zero says outright that nothing
        // will be deleted.
        QCOMPARE(forcedDeletionSentence(0),
                 "No game file holds this mod's own bytes: nothing will be deleted.");
        QCOMPARE(forcedDeletionSentence(1),
                 "1 game file holds this mod's own bytes and will be deleted.");
        QCOMPARE(forcedDeletionSentence(7),
                 "7 game files hold this mod's own bytes and will be deleted.");
    }

    // Enter on a question whose Yes cannot be undone answers No.
    void enterAnswersNoWhereNothingCanBeGivenBack() {
        WidgetPrompter prompter;
        // The same key press is tried on both sets of buttons, so the answer has to come from the
        // default button and not from the key.
        for (const auto& [buttons, answer] :
             {std::pair{PromptButtons::YesNoDefaultNo, PromptAnswer::No},
              std::pair{PromptButtons::YesNo, PromptAnswer::Yes}}) {
            // message() returns only when its box has been answered, so the key press is queued
            // first. It runs inside the box's event loop, once the box is there.
            QTimer::singleShot(0, [] {
                QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
                QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
            });
            QCOMPARE(prompter.message(QStringLiteral("Delete?"), {}, PromptIcon::Warning, buttons),
                     answer);
        }
    }

    void uninstallAllMods() {
        MainWindowFixture f;
        f.gameFile("odf/a.odf", "game a");
        f.modFile("Alpha", "odf/a.odf", "alpha a");
        f.modFile("Alpha", "odf/new.odf", "alpha new");
        // A.ODF names the same game file as Alpha's a.odf, and both mods also bring new.odf. The
        // second install therefore lies on top of the first in both files.
        f.modFile("Beta", "odf/A.ODF", "beta a");
        f.modFile("Beta", "odf/new.odf", "beta new");
        f.modFile("Gamma", "odf/g.odf", "gamma g");
        const Snapshot gameBefore = snapshot(f.prefix.gameHost());
        {
            FileSystemService files{PathMapper(f.prefix.path())};
            ModEngine engine(files, std::string(TempPrefix::GameDirectory),
                             std::string(TempPrefix::PellorDirectory));
            // Gamma stays uninstalled, so the question has to speak of 2 mods and not of the 3 in
            // the folder.
            for (const char* m : {"Alpha", "Beta"}) {
                QVERIFY(engine.install(m, 0).ok());
            }
        }
        MainWindow& w = f.start();
        QVERIFY(showActive(w));
        const QString question =
            QStringLiteral("Are you sure you want to uninstall all 2 installed mods?");
        f.prompter.expect(defaultNo(no(question, QStringLiteral("Uninstall all mods?"))));
        QVERIFY(runOperation(w, [&] { chooseUninstallAllMods(w, f.prompter); }));
        verifyPrompter(f.prompter);
        // After No the file still holds the bytes of Beta, the mod that was installed last.
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "beta a");
        QCOMPARE(installedList(w), (QStringList{"Alpha", "Beta"}));

        f.prompter.expect(defaultNo(yes(question, QStringLiteral("Uninstall all mods?"))));
        QVERIFY(runOperation(w, [&] { chooseUninstallAllMods(w, f.prompter); }));
        verifyPrompter(f.prompter);
        verifyIdle(w);
        QVERIFY(snapshot(f.prefix.gameHost()) == gameBefore);
        QCOMPARE(installedList(w), QStringList{QStringLiteral("(No mods found.)")});

        // With nothing left to uninstall there is a plain message without a question and without
        // an icon.
        f.prompter.expect(
            ok(QStringLiteral("No mod is installed."), QStringLiteral("Pellor"), PromptIcon::None));
        QVERIFY(runOperation(w, [&] { chooseUninstallAllMods(w, f.prompter); }));
        verifyPrompter(f.prompter);
    }

    // Removal: the folder goes; an installed mod is asked about as such and
    // gives the game its files back first.
    void remove_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("cameWithBackup"); // a Backup Pellor did not make
        QTest::newRow("not installed") << false << false;
        QTest::newRow("installed") << true << false;
        QTest::newRow("came with a Backup") << false << true;
    }
    void remove() {
        QFETCH(bool, installed);
        QFETCH(bool, cameWithBackup);
        MainWindowFixture f;
        f.gameFile("odf/a.odf", "game");
        f.modFile("Alpha", "odf/a.odf", "mod");
        f.modFile("Alpha", "Readme.txt", "read me");
        if (cameWithBackup) {
            // This copy holds bytes of its own. If the removal mistook it for a saved game file
            // and restored it, the game's a.odf would read "author's" instead of "game".
            f.modFile("Alpha", "Backup/odf/a.odf", "author's");
        }
        f.mod("Beta");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        if (installed) {
            f.prompter.expect(installQuestion("Alpha"));
            QVERIFY(runOperation(w, [&] { w.installSelectedMod(); }));
            QCOMPARE(installedList(w), QStringList{QStringLiteral("Alpha")});
        }
        // The question speaks of an uninstall only after a real install. A Backup folder that came
        // with the mod does not make it an installed one.
        f.prompter.expect(removeQuestion("Alpha", installed));
        PaintSpy spy(w);
        QVERIFY(runOperation(w, [&] { w.removeModItem->trigger(); }));
        verifyPrompter(f.prompter);
        verifyIdle(w);
        QVERIFY(spy.barSeen);
        // Removal changes no caption.
        QCOMPARE(spy.install, QStringList{QStringLiteral("Install Mod")});
        QCOMPARE(spy.uninstall, QStringList{QStringLiteral("Uninstall Mod")});
        QVERIFY(!fs::exists(f.prefix.modsHost() / "Alpha"));
        QCOMPARE(w.modNames(), QStringList{QStringLiteral("Beta")});
        QCOMPARE(installedList(w), QStringList{QStringLiteral("(No mods found.)")});
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "game");
        QCOMPARE(f.shell.opened.size(), 0u);
    }

    // A Backup the mod came with: the install question says it is moved
    // aside, nothing asks whether the mod is installed, and the game's file is
    // what is saved.
    void installOverABackupTheModCameWith() {
        MainWindowFixture f;
        f.gameFile("odf/a.odf", "game");
        f.modFile("Alpha", "odf/a.odf", "mod");
        f.modFile("Alpha", "Backup/odf/a.odf", "author's");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        // The foreign Backup alone does not put the mod on the installed list, so the install asks
        // its first question and not the one about continuing.
        QCOMPARE(installedList(w), QStringList{QStringLiteral("(No mods found.)")});
        Box question = installQuestion("Alpha");
        // The name in the question is the one the folder really gets; it is read from disk below.
        question.text += QStringLiteral("\n\nIts Backup folder was not made by Pellor: it will be "
                                        "renamed \"Backup (not made by Pellor)\" and not used.");
        f.prompter.expect(question);
        QVERIFY(runOperation(w, [&] { QTest::mouseClick(w.installButton, Qt::LeftButton); }));
        settle();
        verifyPrompter(f.prompter);
        verifyIdle(w);
        QCOMPARE(f.prompter.beeps, 1);
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "mod");
        // Two copies side by side: Backup holds what the game had, and the renamed folder keeps
        // the author's file unchanged.
        QCOMPARE(TempPrefix::readFile(f.mod("Alpha") / "Backup/odf/a.odf"), "game");
        QCOMPARE(TempPrefix::readFile(f.mod("Alpha") / "Backup (not made by Pellor)/odf/a.odf"),
                 "author's");
        QCOMPARE(installedList(w), QStringList{QStringLiteral("Alpha")});
    }

    // A folder from a zip made on Windows (its name in cp1252 bytes) shows
    // readably and works in every command; a folder whose name would make a
    // path is not listed, and the reason is told once.
    void namesFromTheDisk_shownReadablyOrNotListed() {
        MainWindowFixture f;
        f.gameFile("odf/a.odf", "game");
        // \351 is the single byte E9, which is é in cp1252 but not valid UTF-8 on its own. The
        // window has to show the letter and still find the folder by its real bytes.
        f.modFile("D\351fiant", "odf/a.odf", "mod");
        f.modFile("D\351fiant", "odf/caf\351.odf", "new");
        // This file lies where the name of the next folder would lead if it were read as a Windows
        // path. It has to keep its contents to the end.
        const fs::path armada =
            TempPrefix::writeFile(f.prefix.driveC() / "Games/Armada2/Armada2.exe", "keep");
        // On the host a backslash is an ordinary character, so this is one folder with a strange
        // name. Read as a path, it would climb out of the mods folder to C:\Games\Armada2.
        f.mod("Mod\\..\\..\\..\\..\\..\\Games\\Armada2");
        // Scripted before the start, because the list is built and the reason told while the
        // window starts.
        f.prompter.expect(
            ok(QStringLiteral("Not listed: \"Mod\\..\\..\\..\\..\\..\\Games\\Armada2\" "
                              "in C:\\Program Files\\Activision\\Pellor\\mods: "
                              "Windows does not allow \"\\\" in a name"),
               QStringLiteral("Pellor")));
        MainWindow& w = f.start();
        verifyPrompter(f.prompter);
        const QString defiant = QStringLiteral("D\u00E9fiant");
        QCOMPARE(w.modNames(), QStringList{defiant});
        QTest::mouseClick(w.refreshButton, Qt::LeftButton); // told already: no second box
        verifyPrompter(f.prompter);

        w.modList->clearSelection();
        // The row is clicked at the place where it is drawn, so the shown name has to lead back to
        // the folder.
        QTest::mouseClick(w.modList->viewport(), Qt::LeftButton, {},
                          w.modList->visualRect(w.modList->rowIndex(0)).center());
        QCOMPARE(w.selectedModText(), defiant);
        // Both files are counted, including the one whose own name has the cp1252 byte.
        QCOMPARE(w.modFileCountLabel->text(), QStringLiteral("Number of files in current mod: 2"));
        f.prompter.expect(installQuestion(defiant));
        QVERIFY(runOperation(w, [&] { QTest::mouseClick(w.installButton, Qt::LeftButton); }));
        verifyPrompter(f.prompter);
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "mod");
        QCOMPARE(installedList(w), QStringList{defiant});

        f.prompter.expect(removeQuestion(defiant, true));
        QVERIFY(runOperation(w, [&] { w.removeModItem->trigger(); }));
        verifyPrompter(f.prompter);
        // The path is given in the raw bytes, so this asks about the very folder that was made
        // above.
        QVERIFY(!fs::exists(f.prefix.modsHost() / "D\351fiant"));
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "game");
        QVERIFY(!fs::exists(f.prefix.gameHost() / "odf/caf\u00E9.odf"));
        QCOMPARE(TempPrefix::readFile(armada), "keep");
        // The folder that is not listed is left alone; no command touched it.
        QVERIFY(fs::is_directory(f.prefix.modsHost() / "Mod\\..\\..\\..\\..\\..\\Games\\Armada2"));
    }

    // A file nothing can delete keeps the folder: the message, then the
    // folder opens for the user.
    void removeLeavingFiles() {
        MainWindowFixture f;
        const fs::path stuck = f.modFile("Alpha", "docs/stuck.txt", "x");
        MainWindow& w = f.start();
        // The guard has to live until the test ends. If its flag were lifted earlier, the removal
        // would succeed and neither of the two messages would come.
        const Immutable lock(stuck);
        if (!lock.on()) {
            QSKIP("cannot make an undeletable file here");
        }
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        f.prompter.expect(removeQuestion("Alpha", false));
        // The text is compared only up to the colon, because the reason that follows it may differ
        // between systems.
        f.prompter.expect(failureBox(
            QStringLiteral("1 step of the removal failed:\n\nCannot delete the mod folder: ")));
        f.prompter.expect(ok(QStringLiteral("There were some files/folders that couldn't be "
                                            "removed. Please remove them manually."),
                             QStringLiteral("Remove files")));
        QVERIFY(runOperation(w, [&] { w.removeSelectedMod(); }));
        verifyPrompter(f.prompter);
        // The folder is handed over under its Windows path, the form in which the program names
        // it, and exactly once.
        QCOMPARE(f.shell.opened, std::vector<std::string>{std::string(TempPrefix::PellorDirectory) +
                                                          "\\mods\\Alpha"});
        // The folder still exists, so the mod stays in the list and stays selected.
        QCOMPARE(w.selectedModText(), QStringLiteral("Alpha"));
    }

    // A restore that fails keeps its saved copy: the mod stays installed,
    // and removing it keeps the folder without inviting a deletion by hand.
    void failingRestoreKeepsTheModInstalled() {
        MainWindowFixture f;
        f.gameFile("odf/ships/a.odf", "game a");
        f.modFile("Alpha", "odf/ships/a.odf", "mod a");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        f.prompter.expect(installQuestion("Alpha"));
        QVERIFY(runOperation(w, [&] { w.installSelectedMod(); }));
        const fs::path ships = f.prefix.gameHost() / "odf/ships";
        // The folder the saved file has to return to is moved away after the install, which makes
        // the restore fail without touching the mod or its Backup.
        fs::rename(ships, f.prefix.gameHost() / "odf/away");

        f.prompter.expect(uninstallQuestion("Alpha"));
        f.prompter.expect(failureBox());
        QVERIFY(runOperation(w, [&] { w.uninstallSelectedMod(); }));
        verifyPrompter(f.prompter);
        const QString text = f.prompter.shown.back().text;
        // How many steps failed is left open; what matters is the kind of failure and the file it
        // names.
        QVERIFY2(text.contains(QStringLiteral(" of the uninstall failed:\n\nCannot restore "
                                              "odf\\ships\\a.odf")),
                 qPrintable(text));
        verifyIdle(w);
        QCOMPARE(installedList(w), QStringList{QStringLiteral("Alpha")});
        // The saved copy may be the last one of the game's file, so it is kept when it could not
        // be put back.
        QVERIFY(fs::exists(f.mod("Alpha") / "Backup/odf/ships/a.odf"));

        // The mod still counts as installed, so the removal announces the uninstall, which then
        // fails again for the same reason.
        f.prompter.expect(removeQuestion("Alpha", true));
        f.prompter.expect(failureBox());
        QVERIFY(runOperation(w, [&] { w.removeSelectedMod(); }));
        verifyPrompter(f.prompter);
        QVERIFY(f.prompter.shown.back().text.contains(QStringLiteral("Mod folder kept")));
        // In removeLeavingFiles() the folder is opened so that the user can delete the rest. Here
        // that would invite the loss of the saved copy, so it stays closed.
        QCOMPARE(f.shell.opened.size(), 0u);
        QVERIFY(fs::exists(f.mod("Alpha") / "Backup/odf/ships/a.odf"));
        QCOMPARE(installedList(w), QStringList{QStringLiteral("Alpha")});
    }

    // A game path the mod file cannot replace: one box with the reason, no
    // beep.
    void installWithFailuresSaysSoAndDoesNotBeep() {
        MainWindowFixture f;
        // A directory has the name of the mod's file, so the file in its place can be neither
        // saved nor replaced.
        fs::create_directories(f.prefix.gameHost() / "odf/a.odf"); // a folder in the way
        f.modFile("Alpha", "odf/a.odf", "mod");
        f.modFile("Alpha", "odf/b.odf", "mod b");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        f.prompter.expect(installQuestion("Alpha"));
        f.prompter.expect(failureBox(
            QStringLiteral("1 step of the install failed:\n\nCannot save odf\\a.odf: ")));
        QVERIFY(runOperation(w, [&] { w.installSelectedMod(); }));
        verifyPrompter(f.prompter);
        verifyIdle(w);
        // The beep stands for an install without failures, so it does not sound here.
        QCOMPARE(f.prompter.beeps, 0);
        // One failed file does not stop the others: b.odf is still copied.
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/b.odf"), "mod b");
    }

    // Closing the window while an install writes asks first. No lets the
    // install finish, and the window stays; Yes stops it, undoes it, and
    // ends the process once the game is as it was.
    void closingWhileInstalling_data() {
        QTest::addColumn<bool>("stop");
        QTest::newRow("let it finish") << false;
        QTest::newRow("stop and quit") << true;
    }
    void closingWhileInstalling() {
        QFETCH(bool, stop);
        MainWindowFixture f;
        f.gameFile("odf/a.odf", "game");
        f.modFile("Alpha", "odf/a.odf", "mod");
        f.modFile("Alpha", "odf/b.odf", "mod");
        MainWindow& w = f.start();
        const Snapshot before = snapshot(f.prefix.gameHost());
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        // Starts at 0, so the work stops at acquire() until the test releases it. This holds the
        // install in the running state for as long as the test needs, without depending on timing.
        std::binary_semaphore gate(0);
        f.workStarts = [&] {
            gate.acquire();
        };
        f.prompter.expect(installQuestion("Alpha"));
        // This second box belongs to the close below. It is scripted now because the two questions
        // come in this order.
        f.prompter.expect({QStringLiteral("Pellor is still installing Alpha. Stop it, and quit "
                                          "once the game is whole again?"),
                           QStringLiteral("Pellor"), PromptIcon::Question, PromptButtons::YesNo,
                           stop ? PromptAnswer::Yes : PromptAnswer::No});
        // Set up before the install starts, so that the signal cannot be missed however fast the
        // work ends.
        QSignalSpy finished(&w, &MainWindow::operationFinished);
        w.installSelectedMod(); // back at once: the work waits at the gate
        QVERIFY(w.operations().running());
        // In both rows the window stays open and the process goes on at this point, since even a
        // Yes has to wait until the game has been put back.
        w.close();
        QVERIFY(w.isVisible());
        QCOMPARE(f.endProcessCalls, 0);
        // Only now can the work go on. In the row with Yes it finds the wish to stop already
        // there.
        gate.release();
        QVERIFY(finished.wait(60000));
        verifyPrompter(f.prompter);
        // After a stop the process ends once, and only after the undo. After No it goes on, and
        // the beep tells of the finished install.
        QCOMPARE(f.endProcessCalls, stop ? 1 : 0);
        QCOMPARE(f.prompter.beeps, stop ? 0 : 1);
        if (stop) {
            QCOMPARE(snapshot(f.prefix.gameHost()), before);
            // A stopped install leaves no Backup behind, so the mod does not look installed the
            // next time.
            QVERIFY(!fs::exists(f.mod("Alpha") / "Backup"));
        } else {
            QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf/a.odf"), "mod");
            // With no work running, closing asks nothing and ends the process directly.
            w.close();
            QCOMPARE(f.endProcessCalls, 1);
        }
    }

    // While another Pellor writes into the game, every command that writes
    // says so after its questions and changes nothing.
    void refusedWhileAnotherPellorWrites_data() {
        QTest::addColumn<QString>("operation");
        for (const char* op : {"install", "reinstall", "uninstall", "remove", "new folder"}) {
            QTest::newRow(op) << QString(op);
        }
    }
    void refusedWhileAnotherPellorWrites() {
        QFETCH(QString, operation);
        MainWindowFixture f;
        f.gameFile("odf/a.odf", "game");
        f.modFile("Alpha", "odf/a.odf", "mod");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        // The first install has to happen before the lock is taken, otherwise it would be refused
        // itself and there would be nothing to reinstall.
        if (operation == "reinstall") {
            f.prompter.expect(installQuestion("Alpha"));
            QVERIFY(runOperation(w, [&] { w.installSelectedMod(); }));
            verifyPrompter(f.prompter);
        }
        // The other Pellor's note of what it does is its own.
        const auto held = f.holdWriteLock();
        // Both snapshots are taken after the lock, which may leave files of its own. What the
        // refused command writes is then the only difference that could show up.
        const Snapshot game = snapshot(f.prefix.gameHost());
        const Snapshot mods = snapshot(f.prefix.modsHost());

        const Box refused =
            ok(QString::fromLatin1(MainWindowFixture::WriteLockRefusal), QStringLiteral("Pellor"));
        if (operation == "install" || operation == "reinstall") {
            f.prompter.expect(installQuestion("Alpha"));
            // The refusal comes after the questions, so each operation first gets the boxes it
            // would have without the lock. A reinstall has one more.
            if (operation == "reinstall") {
                f.prompter.expect(yes("It appears that the Alpha" + AlreadyInstalled,
                                      QStringLiteral("Continue installation?"),
                                      PromptIcon::Warning));
            }
            f.prompter.expect(refused);
            QVERIFY(runOperation(w, [&] { QTest::mouseClick(w.installButton, Qt::LeftButton); }));
        } else if (operation == "uninstall") {
            f.prompter.expect(uninstallQuestion("Alpha"));
            // Alpha has not been installed in this row, so the warning about that comes before the
            // refusal.
            f.prompter.expect(notInstalledQuestion(true));
            f.prompter.expect(refused);
            QVERIFY(runOperation(w, [&] { QTest::mouseClick(w.uninstallButton, Qt::LeftButton); }));
        } else if (operation == "remove") {
            f.prompter.expect(removeQuestion("Alpha", false));
            f.prompter.expect(refused);
            QVERIFY(runOperation(w, [&] { QTest::keyClick(w.modList, Qt::Key_Delete); }));
        } else {
            // Beta is a valid new name, so the lock is the only reason to refuse it. The command
            // makes the folder within the trigger, which is why it is not run through
            // runOperation().
            f.prompter.expectInput(QStringLiteral("Beta"));
            f.prompter.expect(refused);
            w.newFolderItem->trigger();
        }
        settle();
        verifyPrompter(f.prompter);
        verifyIdle(w);
        // For the reinstall this also shows that the earlier install was not taken out before the
        // refusal.
        QCOMPARE(snapshot(f.prefix.gameHost()), game);
        QCOMPARE(snapshot(f.prefix.modsHost()), mods);
        QVERIFY(!fs::exists(f.prefix.modsHost() / "Beta"));
    }

    void newFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message"); // empty: made and selected
        const QString exists = QStringLiteral("Folder already exists.");
        const QString invalid = QStringLiteral("Invalid name.");
        // Both columns are empty here. Without a name nothing is made and no box comes, which is
        // why made below asks for a name too.
        QTest::newRow("cancel or empty") << QString() << QString();
        QTest::newRow("exists") << QStringLiteral("Existing") << exists;
        // The host would accept both spellings side by side, but to Windows they are one folder,
        // so the name counts as taken.
        QTest::newRow("exists, other case") << QStringLiteral("EXISTING") << exists;
        // As a pattern this name would match "Existing". The answer is that the name is invalid,
        // not that the folder exists.
        QTest::newRow("pattern matching") << QStringLiteral("Exi*") << invalid;
        // Windows reserves the device name con even when an extension follows it.
        QTest::newRow("device name") << QStringLiteral("con.txt") << invalid;
        QTest::newRow("trailing dot") << QStringLiteral("New Mod.") << invalid;
        QTest::newRow("dot dot") << QStringLiteral("..") << invalid;
        QTest::newRow("dot") << QStringLiteral(".") << invalid;
        // A separator would make the folder inside another one instead of directly below mods.
        QTest::newRow("backslash") << QStringLiteral("Existing\\b") << invalid;
        QTest::newRow("slash") << QStringLiteral("a/b") << invalid;
        QTest::newRow("bar") << QStringLiteral("x|y") << invalid;
        const QString hidden = QStringLiteral("Invalid name: a name that starts with \".\" hides "
                                              "the mod folder, and Pellor would never list it.");
        // The names "." and ".." above get the short message. This longer one is for a name that
        // could be made but would stay invisible in the list.
        QTest::newRow("hidden") << QStringLiteral(".Hidden") << hidden;
        QTest::newRow("an add's own") << QStringLiteral(".pellor-archive-Ab12Cd") << hidden;
        QTest::newRow("accepted") << QStringLiteral("New Mod") << QString();
    }
    void newFolder() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        MainWindowFixture f;
        f.gameFile("odf/a.odf");
        f.mod("Existing");
        MainWindow& w = f.start();
        w.modList->clearSelection();
        f.prompter.expectInput(name);
        if (!message.isEmpty()) {
            f.prompter.expect(ok(message, QStringLiteral("Pellor"), PromptIcon::None));
        }
        w.newFolderItem->trigger();
        verifyPrompter(f.prompter);
        // The first box recorded is the request for the name; a message about the name, if there
        // is one, follows it.
        QCOMPARE(f.prompter.shown.front().text,
                 QStringLiteral("Please enter the name of the folder."));
        QCOMPARE(f.prompter.shown.front().title, QStringLiteral("Make new folder"));
        // A folder is expected only with a name and without a message. It then has to be listed
        // beside "Existing" and be selected; otherwise nothing is selected.
        const bool made = message.isEmpty() && !name.isEmpty();
        QCOMPARE(w.modNames().size(), made ? 2 : 1);
        QCOMPARE(w.selectedModText(), made ? name : QString());
        QCOMPARE(w.gameFileCount(), 0); // the scan does not count the game's files
        std::size_t entries = 0;
        // The walk goes into subfolders as well, so a folder made in the wrong place, such as
        // inside "Existing", would raise the number.
        for ([[maybe_unused]] const auto& e :
             fs::recursive_directory_iterator(f.prefix.modsHost())) {
            ++entries;
        }
        QCOMPARE(entries, made ? 2u : 1u); // nothing else made anywhere below mods
    }
};

QTEST_MAIN(FlowsTest)
#include "FlowsTest.moc"
