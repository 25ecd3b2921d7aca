// SPDX-License-Identifier: GPL-3.0-or-later
// The operations' disk work on the worker, as a player meets it: the window
// answers meanwhile, Cancel (or Escape) stops the work with the game whole,
// other writers wait, and a process killed while a cancelled install is
// undone still leaves a game that can be given back.
//
// The work's own file steps are watched through the kill shim
// (tests/crash/KillShim.c), preloaded into this program: a step can hold the
// worker until the test has clicked, or end the process there.
#include "GuiSupport.h"
#include "app/ModOperations.h"
#include "support/RunProcess.h"
#include "support/ZipFiles.h"
#include "ui/Captions.h"
#include "windows/GameDirectoryDialog.h"
#include "windows/ModAnalyzer.h"
#include "windows/ModInfoEditor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace pellor;
using namespace pellor::test;
namespace fs = std::filesystem;

namespace {

using Box = ScriptedPrompter::Box;

Box installQuestion(const QString& mod) {
    return {"You have selected the " + mod + " mod. Do you want to install it?",
            "Install " + mod + " mod?", PromptIcon::Question, PromptButtons::YesNo,
            PromptAnswer::Yes};
}
Box uninstallQuestion(const QString& mod) {
    return {"Are you sure you want to uninstall the " + mod + " mod?", "Uninstall " + mod + " mod?",
            PromptIcon::Question, PromptButtons::YesNo, PromptAnswer::Yes};
}
// An Information box titled "Pellor": where a stopped operation leaves the mod.
Box told(const QString& text) {
    return {text, QStringLiteral("Pellor"), PromptIcon::Information, PromptButtons::Ok,
            PromptAnswer::Ok};
}
const Box StillAtWork{QStringLiteral("Pellor is still at work; try again when it has finished."),
                      QStringLiteral("Pellor"), PromptIcon::Warning, PromptButtons::Ok,
                      PromptAnswer::Ok};

// A folder as the kill shim names it: its host path, links resolved.
std::string realPath(const fs::path& folder) {
    return fs::canonical(folder).string();
}

// A kind of step of the work and the folder it writes in (for rename and
// link, where the new name goes); an empty rule matches nothing.
struct StepRule {
    std::string call;
    std::string folder;
    int skip = 0; // a hold passes this many such steps first
    bool matches(std::string_view what, std::string_view place) const {
        return !call.empty() && what == call && place.size() > folder.size() &&
               place.starts_with(folder) && place[folder.size()] == '/';
    }
};

// What the watcher does, in storage of its own: a worker may still be in it
// when a failed test has returned.
struct Watch {
    std::atomic<bool> active{false};
    std::thread::id window; // the window's thread: its own steps are not the work's
    StepRule hold;          // the first such step waits until the test lets it go
    StepRule countFrom;     // the work's steps are counted from the first such one on
    long killAt = 0;        // the process ends just before counted step killAt
    std::atomic<int> holdSeen{0};
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::binary_semaphore go{0};
    std::atomic<bool> counting{false};
    std::atomic<long> counted{0};
};

Watch& watch() {
    static Watch w;
    return w;
}

extern "C" void onStep(const char* what, const char* path, const char* to) {
    Watch& w = watch();
    if (!w.active || std::this_thread::get_id() == w.window) {
        return;
    }
    const std::string_view call(what);
    const std::string_view place(to ? to : path);
    if (w.countFrom.matches(call, place)) {
        w.counting = true;
    }
    // Writes are not counted: the queued signals of the work write too, as
    // often as the clock says.
    if (w.counting && call != "write") {
        const long n = ++w.counted;
        if (n == w.killAt) {
            ::kill(::getpid(), SIGKILL);
        }
    }
    if (w.hold.matches(call, place) && w.holdSeen++ == w.hold.skip) {
        w.held = true;
        w.go.acquire();
        w.held = false;
    }
}

// Watches the work's steps while it lives; when it goes, a held step goes
// on and nothing more is watched, so that a failed test never leaves the
// work waiting.
class WatchedSteps {
public:
    explicit WatchedSteps(StepRule hold, StepRule countFrom = {}, long killAt = 0) {
        Watch& w = watch();
        w.hold = std::move(hold);
        w.countFrom = std::move(countFrom);
        w.killAt = killAt;
        w.holdSeen = 0;
        w.held = false;
        w.released = false;
        w.counting = false;
        w.counted = 0;
        while (w.go.try_acquire()) {
        }
        w.window = std::this_thread::get_id();
        w.active = true;
    }
    ~WatchedSteps() {
        watch().active = false;
        release();
    }
    WatchedSteps(const WatchedSteps&) = delete;
    WatchedSteps& operator=(const WatchedSteps&) = delete;

    // Until the worker waits at the held step; the window's events go on.
    static bool waitUntilHeld() {
        return QTest::qWaitFor([] { return watch().held.load(); }, 60000);
    }
    static void release() {
        if (!watch().released.exchange(true)) {
            watch().go.release();
        }
    }
    static long counted() { return watch().counted; }
};

// Starts the operation with a click on its button, clicks Cancel once the
// worker waits at the held step, lets it go on and waits for the end.
bool cancelAtTheHeldStep(MainWindow& w, QPushButton* start) {
    QSignalSpy finished(&w, &MainWindow::operationFinished);
    QTest::mouseClick(start, Qt::LeftButton);
    if (!WatchedSteps::waitUntilHeld()) {
        return false;
    }
    QTest::mouseClick(w.cancelButton, Qt::LeftButton);
    WatchedSteps::release();
    return finished.wait(60000);
}

// Holds the work at the window's gate (before its disk work begins) until
// the test opens it; open at the latest when it goes, and from then on for
// every later work of the fixture's window.
class Gate {
public:
    explicit Gate(MainWindowFixture& f) {
        f.workStarts = [state = m_state] {
            state->waiting = true;
            state->open.acquire();
            state->open.release();
        };
    }
    ~Gate() { open(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    bool waitUntilHeld() const {
        return QTest::qWaitFor([this] { return m_state->waiting.load(); }, 60000);
    }
    void open() {
        if (!m_state->opened.exchange(true)) {
            m_state->open.release();
        }
    }

private:
    struct State {
        std::binary_semaphore open{0};
        std::atomic<bool> waiting{false};
        std::atomic<bool> opened{false};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// More files than one batch of saved copies (2,000), in two folders: the
// first batch takes half of each, so that a stop after it leaves files of
// the mod in the game, replaced and added, for the undo to take back.
constexpr int Replaced = 1200;
constexpr int Added = 1300;
void makeTwoBatchMod(MainWindowFixture& f, const std::string& mod) {
    for (int i = 0; i < Replaced; ++i) {
        const std::string name = "odf/r" + std::to_string(i) + ".odf";
        f.prefix.writeGameFile(name, "game's own");
        f.modFile(mod, name, "mod's");
    }
    for (int i = 0; i < Added; ++i) {
        f.modFile(mod, "sod/a" + std::to_string(i) + ".sod", "mod's");
    }
    f.prefix.writeGameFile("odf/untouched.odf", "game's own");
}

bool markedInstalled(MainWindow& w, const QString& mod) {
    const ModListModel& mods = w.session().mods();
    const int row = mods.rowOf(mod);
    return row >= 0 && mods.data(mods.index(row, 0), ModListModel::InstalledRole).toBool();
}

int rowOf(MainWindow& w, const QString& mod) {
    return w.session().mods().rowOf(mod);
}

// The commands that write whose state is not `enabled`, by name.
QStringList writersNot(const MainWindow& w, bool enabled) {
    QStringList wrong;
    for (const QWidget* button : std::initializer_list<const QWidget*>{
             w.installButton, w.uninstallButton, w.refreshButton}) {
        if (button->isEnabled() != enabled) {
            wrong << button->objectName();
        }
    }
    for (const QAction* item : {w.installItem, w.uninstallItem, w.removeModItem, w.newFolderItem,
                                w.addArchiveItem, w.uninstallAllItem}) {
        if (item->isEnabled() != enabled) {
            wrong << item->text();
        }
    }
    return wrong;
}

// Every folder in the mods folder, hidden ones included.
QStringList modFolders(const MainWindowFixture& f) {
    QStringList names;
    for (const auto& entry : fs::directory_iterator(f.prefix.modsHost())) {
        if (entry.is_directory()) {
            names << QString::fromStdString(entry.path().filename().string());
        }
    }
    names.sort();
    return names;
}

// A snapshot as one text, so that another process can compare with it.
std::string describe(const Snapshot& files) {
    std::string text;
    for (const auto& [rel, file] : files) {
        text += rel + '\0' + file.first + '\0' +
                std::to_string(file.second.time_since_epoch().count()) + '\n';
    }
    return text;
}

// The kill test's child: what it is told, where it says what it did.
constexpr const char* ChildMode = "PELLOR_UNDO_KILL";
constexpr const char* ChildReport = "PELLOR_UNDO_REPORT";

} // namespace

class OperationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepareApplication();
        using WatchFunction = void (*)(void (*)(const char*, const char*, const char*));
        auto startWatching =
            reinterpret_cast<WatchFunction>(dlsym(RTLD_DEFAULT, "pellor_shim_watch"));
        QVERIFY2(startWatching, "the kill shim is not preloaded");
        startWatching(&onStep);
    }

    // The window answers while a 20,000-file install and its uninstall run:
    // a click on another row selects it and fills the panel (its banner
    // moving the controls down), a timer ticks, the bar moves through the
    // deletions. Every command that writes is off meanwhile and on after.
    void answersWhileTheWorkRuns() {
        MainWindowFixture f;
        constexpr int Files = 20000;
        for (int i = 0; i < Files; ++i) {
            f.modFile("Big", "odf/f" + std::to_string(i) + ".odf", "big");
        }
        f.modFile("Small", "ModInfo.txt", "Author: Sam\r\n");
        QImage banner(457, 89, QImage::Format_RGB32);
        banner.fill(Qt::darkCyan);
        QVERIFY(
            banner.save(QString::fromStdString((f.mod("Small") / "ModPic.bmp").string()), "BMP"));
        MainWindow& w = f.start();
        QVERIFY(showActive(w));
        const Snapshot before = snapshot(f.prefix.gameHost());

        for (const bool install : {true, false}) {
            const QString what = install ? QStringLiteral("install") : QStringLiteral("uninstall");
            clickRow(w.modList, rowOf(w, QStringLiteral("Big")));
            QCOMPARE(w.selectedModText(), QStringLiteral("Big"));
            QCOMPARE(captionOf(w.makerValue), QStringLiteral("(File 'ModInfo.txt' not found)"));
            f.prompter.expect(install ? installQuestion(QStringLiteral("Big"))
                                      : uninstallQuestion(QStringLiteral("Big")));
            QSignalSpy finished(&w, &MainWindow::operationFinished);
            // What the bar showed, with the phase the uninstall button read.
            std::vector<std::pair<int, QString>> shown;
            const auto recording =
                connect(w.progressBar, &QProgressBar::valueChanged, this,
                        [&](int value) { shown.emplace_back(value, w.uninstallButton->text()); });
            int ticks = 0;
            QTimer timer;
            timer.setInterval(5);
            connect(&timer, &QTimer::timeout, this, [&] {
                if (w.operations().running()) {
                    ++ticks;
                }
            });
            timer.start();

            QTest::mouseClick(install ? w.installButton : w.uninstallButton, Qt::LeftButton);
            QVERIFY2(w.operations().running(), qPrintable(what));
            QCOMPARE(writersNot(w, false), QStringList());
            QVERIFY(w.cancelButton->isVisible() && w.cancelButton->isEnabled());
            clickRow(w.modList, rowOf(w, QStringLiteral("Small")));
            QCOMPARE(w.selectedModText(), QStringLiteral("Small"));
            QCOMPARE(captionOf(w.makerValue), QStringLiteral("Sam"));
            QCOMPARE(w.modFileCountLabel->text(),
                     QStringLiteral("Number of files in current mod: 2"));
            QVERIFY(w.bannerLayout());
            // The banner moved the controls: the bar and its Cancel stay
            // below the list, in sight.
            QVERIFY(w.progressBar->isVisible() && w.cancelButton->isVisible());
            QVERIFY2(w.modList->geometry().bottom() < w.progressBar->geometry().top(),
                     qPrintable(QStringLiteral("list to %1, bar from %2")
                                    .arg(w.modList->geometry().bottom())
                                    .arg(w.progressBar->geometry().top())));
            QVERIFY2(w.operations().running(), "the work ended before the click was answered");

            QVERIFY(finished.wait(120000));
            disconnect(recording);
            timer.stop();
            verifyPrompter(f.prompter);
            QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
            QCOMPARE(writersNot(w, true), QStringList());
            QVERIFY(w.progressBar->isHidden() && w.cancelButton->isHidden());
            QVERIFY(w.modList->geometry().bottom() < w.refreshButton->geometry().top());
            QCOMPARE(w.modList->height(), 316);
            QCOMPARE(markedInstalled(w, QStringLiteral("Big")), install);
            if (!install) {
                QList<int> deleting;
                for (const auto& [value, phase] : shown) {
                    if (phase == QStringLiteral("Deleting files") && value > 0 &&
                        !deleting.contains(value)) {
                        deleting << value;
                    }
                }
                QVERIFY2(deleting.size() >= 2, "the bar stood still while the files went");
            }
        }
        QCOMPARE(f.prompter.beeps, 1);
        QCOMPARE(snapshot(f.prefix.gameHost()), before);
    }

    // Cancel, clicked or pressed as Escape, stops an install and undoes it:
    // the game exactly as before, no Backup, no beep and no box, the mod
    // not marked installed. In the first batch the game holds files of the
    // mod by then, replaced and added; before it only the Backup is made.
    void cancelledInstallIsUndone_data() {
        QTest::addColumn<bool>("inFirstBatch");
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel clicked in the first batch") << true << false;
        QTest::newRow("Escape in the first batch") << true << true;
        QTest::newRow("Cancel clicked before the first batch") << false << false;
    }
    void cancelledInstallIsUndone() {
        QFETCH(bool, inFirstBatch);
        QFETCH(bool, escape);
        MainWindowFixture f;
        makeTwoBatchMod(f, "M");
        MainWindow& w = f.start();
        // Escape is a shortcut of the active window.
        QVERIFY(showActive(w));
        const Snapshot before = snapshot(f.prefix.gameHost());
        QVERIFY(w.selectMod(QStringLiteral("M")));
        Gate gate(f);
        if (inFirstBatch) {
            gate.open();
        }
        WatchedSteps steps(inFirstBatch ? StepRule{"rename", realPath(f.prefix.gameHost())}
                                        : StepRule{});
        f.prompter.expect(installQuestion(QStringLiteral("M")));
        QSignalSpy finished(&w, &MainWindow::operationFinished);
        QTest::mouseClick(w.installButton, Qt::LeftButton);
        QVERIFY(inFirstBatch ? WatchedSteps::waitUntilHeld() : gate.waitUntilHeld());
        if (inFirstBatch) {
            QVERIFY(snapshot(f.prefix.gameHost()) != before);
        }
        QVERIFY(w.cancelButton->isVisible() && w.cancelButton->isEnabled());
        if (escape) {
            QTest::keyClick(&w, Qt::Key_Escape);
        } else {
            QTest::mouseClick(w.cancelButton, Qt::LeftButton);
        }
        // Escape clicks the button as a shortcut does, pressed for a moment.
        QTRY_VERIFY(w.operations().cancelling());
        QVERIFY(!w.cancelButton->isEnabled());
        gate.open();
        WatchedSteps::release();
        QVERIFY(finished.wait(60000));

        verifyPrompter(f.prompter);
        QCOMPARE(f.prompter.beeps, 0);
        QCOMPARE(snapshot(f.prefix.gameHost()), before);
        QVERIFY(!fs::exists(f.mod("M") / "Backup"));
        QVERIFY(!markedInstalled(w, QStringLiteral("M")));
        QVERIFY(w.cancelButton->isHidden());
        QCOMPARE(writersNot(w, true), QStringList());
    }

    // A cancel among the uninstall's deletions keeps the mod installed and
    // says so; the uninstall run again finishes it, the game as before.
    void cancelledUninstallStaysToBeRunAgain() {
        MainWindowFixture f;
        makeTwoBatchMod(f, "M");
        MainWindow& w = f.start();
        const Snapshot before = snapshot(f.prefix.gameHost());
        QVERIFY(w.selectMod(QStringLiteral("M")));
        f.prompter.expect(installQuestion(QStringLiteral("M")));
        QVERIFY(runOperation(w, [&] { QTest::mouseClick(w.installButton, Qt::LeftButton); }));
        verifyPrompter(f.prompter);
        QVERIFY(markedInstalled(w, QStringLiteral("M")));

        {
            WatchedSteps steps(StepRule{"unlink", realPath(f.prefix.gameHost())});
            f.prompter.expect(uninstallQuestion(QStringLiteral("M")));
            f.prompter.expect(
                told(QStringLiteral("The uninstall of the M mod was stopped. It stays "
                                    "installed: uninstall it again to finish.")));
            QVERIFY(cancelAtTheHeldStep(w, w.uninstallButton));
            verifyPrompter(f.prompter);
        }
        QVERIFY(markedInstalled(w, QStringLiteral("M")));
        QVERIFY(fs::exists(f.mod("M") / "Backup"));
        // Stopped between its phases: the added files gone, the replaced
        // ones still the mod's.
        QVERIFY(!fs::exists(f.prefix.gameHost() / "sod" / "a0.sod"));
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf" / "r0.odf"), "mod's");
        QCOMPARE(writersNot(w, true), QStringList());

        f.prompter.expect(uninstallQuestion(QStringLiteral("M")));
        QVERIFY(runOperation(w, [&] { QTest::mouseClick(w.uninstallButton, Qt::LeftButton); }));
        verifyPrompter(f.prompter);
        QCOMPARE(snapshot(f.prefix.gameHost()), before);
        QVERIFY(!fs::exists(f.mod("M") / "Backup"));
        QVERIFY(!markedInstalled(w, QStringLiteral("M")));
    }

    // A reinstall takes the earlier installation out before it installs
    // again: cancelled in its install part, the install is undone and the
    // mod is not installed at all, which the player is told; the game is as
    // before the first install.
    void cancelledReinstallSaysTheModIsOut() {
        MainWindowFixture f;
        makeTwoBatchMod(f, "M");
        MainWindow& w = f.start();
        const Snapshot before = snapshot(f.prefix.gameHost());
        QVERIFY(w.selectMod(QStringLiteral("M")));
        f.prompter.expect(installQuestion(QStringLiteral("M")));
        QVERIFY(runOperation(w, [&] { QTest::mouseClick(w.installButton, Qt::LeftButton); }));
        verifyPrompter(f.prompter);

        // New files are linked into the game by the install part alone.
        WatchedSteps steps(StepRule{"link", realPath(f.prefix.gameHost())});
        f.prompter.expect(installQuestion(QStringLiteral("M")));
        f.prompter.expect({QStringLiteral("It appears that the M mod is already installed. "
                                          "Continue?"),
                           QStringLiteral("Continue installation?"), PromptIcon::Warning,
                           PromptButtons::YesNo, PromptAnswer::Yes});
        f.prompter.expect(told(QStringLiteral("The install of the M mod was stopped. Its earlier "
                                              "installation had been taken out first: it is not "
                                              "installed now.")));
        QVERIFY(cancelAtTheHeldStep(w, w.installButton));
        verifyPrompter(f.prompter);
        QCOMPARE(f.prompter.beeps, 1); // the first install's
        QCOMPARE(snapshot(f.prefix.gameHost()), before);
        QVERIFY(!fs::exists(f.mod("M") / "Backup"));
        QVERIFY(!markedInstalled(w, QStringLiteral("M")));
    }

    // Archives dropped on the list while the work runs are refused with a
    // box, and nothing is added.
    void archivesDroppedWhileTheWorkRunsAreRefused() {
        MainWindowFixture f;
        f.modFile("Alpha", "odf/a.odf", "mod");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        const fs::path archive = f.prefix.path() / "fleet.zip";
        QCOMPARE(QString::fromStdString(writeZip(archive, {{"odf/ships/fleet.odf", "fleet"}})),
                 QString());
        Gate gate(f);
        f.prompter.expect(installQuestion(QStringLiteral("Alpha")));
        QSignalSpy finished(&w, &MainWindow::operationFinished);
        QTest::mouseClick(w.installButton, Qt::LeftButton);
        QVERIFY(gate.waitUntilHeld());
        f.prompter.expect(StillAtWork);
        QVERIFY(dropFiles(w.modList, {QString::fromStdString(archive.string())}));
        QTRY_VERIFY(f.prompter.done());
        gate.open();
        QVERIFY(finished.wait(60000));
        verifyPrompter(f.prompter);
        QVERIFY(!fs::exists(f.prefix.modsHost() / "fleet"));
    }

    // An add cancelled while it unpacks leaves no folder in the mods
    // folder, hidden or not, and tells nothing; the archive can be added
    // again.
    void cancelledAddLeavesNoFolder() {
        MainWindowFixture f;
        f.mod("M");
        std::map<std::string, std::string> entries;
        for (int i = 0; i < 400; ++i) {
            entries["Fleet/odf/u" + std::to_string(i) + ".odf"] = "unit";
        }
        const fs::path zip = f.prefix.path() / "Fleet.zip";
        QCOMPARE(QString::fromStdString(writeZip(zip, entries)), QString());
        f.chooseArchive = [&](QWidget*) {
            return QString::fromStdString(zip.string());
        };
        MainWindow& w = f.start();
        const QStringList folders = modFolders(f);
        {
            // A hundred files in: the unpacking folder's mark, then entries.
            WatchedSteps steps(StepRule{"write", realPath(f.prefix.modsHost()), 100});
            QSignalSpy finished(&w, &MainWindow::operationFinished);
            QTest::keyClick(w.modList, Qt::Key_O, Qt::ControlModifier);
            QVERIFY(WatchedSteps::waitUntilHeld());
            QCOMPARE(modFolders(f).size(), folders.size() + 1);
            QTest::mouseClick(w.cancelButton, Qt::LeftButton);
            WatchedSteps::release();
            QVERIFY(finished.wait(60000));
        }
        verifyPrompter(f.prompter);
        QCOMPARE(modFolders(f), folders);
        QCOMPARE(w.modNames(), QStringList{QStringLiteral("M")});
        QCOMPARE(writersNot(w, true), QStringList());

        QVERIFY(
            runOperation(w, [&] { QTest::keyClick(w.modList, Qt::Key_O, Qt::ControlModifier); }));
        verifyPrompter(f.prompter);
        QCOMPARE(w.selectedModText(), QStringLiteral("Fleet"));
        QCOMPARE(fs::exists(f.mod("Fleet") / "odf" / "u399.odf"), true);
    }

    // Killed after Cancel, while the install is undone: the crash recovery
    // (pellor-cli uninstall) gives the game back exactly as it was. This
    // program runs itself as the killed window, with this function alone:
    // the child installs, its Cancel is clicked in the first batch, and the
    // shim's watch ends it at a chosen step of the undo, counted from its
    // first deletion of a file the install added. A first child counts
    // those steps undisturbed.
    void killedWhileACancelledInstallIsUndone() {
        if (const char* mode = std::getenv(ChildMode)) {
            runKilledWindow(mode);
            return;
        }
        TempPrefix scratch;
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        const auto child = [&](const std::string& mode) {
            const fs::path folder = scratch.path() / ("run-" + mode);
            fs::create_directories(folder);
            const ProcessResult r = runProcess(
                self, {"killedWhileACancelledInstallIsUndone"},
                {{ChildMode, mode}, {ChildReport, folder.string()}, {"TMPDIR", folder.string()}});
            return std::pair{r, folder};
        };
        const auto [counting, countFolder] = child("count");
        QVERIFY2(counting.exitCode == 0, counting.out.c_str());
        const long steps = std::stol(TempPrefix::readFile(countFolder / "steps"));
        // Deletions, restores, the saved copies and the Backup: thousands.
        QVERIFY2(steps > 1000, qPrintable(QString::number(steps)));

        // Before the first deletion, among the deletions, among the
        // restores, once the Backup is retired, before the last step.
        for (const long at : {1L, steps / 3, steps * 2 / 3, steps - 3, steps}) {
            const QString where = QStringLiteral("killed at step %1 of %2").arg(at).arg(steps);
            const auto [killed, folder] = child(std::to_string(at));
            QVERIFY2(killed.exitCode == 128 + SIGKILL,
                     qPrintable(where + u'\n' + QString::fromStdString(killed.out)));
            const fs::path prefix = TempPrefix::readFile(folder / "prefix");
            const ProcessResult again = runProcess(PELLOR_CLI_PATH, {"uninstall", "M", "--quiet"},
                                                   {{"WINEPREFIX", prefix.string()}});
            // A kill after the Backup went leaves nothing to uninstall.
            QVERIFY2(again.exitCode == 0 || again.err.starts_with("pellor-cli: M is not installed"),
                     qPrintable(where + u'\n' + QString::fromStdString(again.err)));
            QVERIFY2(describe(snapshot(TempPrefix::readFile(folder / "game-path"))) ==
                         TempPrefix::readFile(folder / "game"),
                     qPrintable(where));
            QVERIFY2(describe(snapshot(TempPrefix::readFile(folder / "mod-path"))) ==
                         TempPrefix::readFile(folder / "mod"),
                     qPrintable(where));
        }
    }

    // While an operation's work runs every other writer is refused with a
    // box, and changes nothing; once it has ended the same input writes.
    void otherWritersWaitForTheWork_data() {
        QTest::addColumn<QString>("writer");
        for (const char* writer :
             {"Make ModInfo.txt file", "paste in the analyzer", "remove in the analyzer"}) {
            QTest::newRow(writer) << QString::fromLatin1(writer);
        }
    }
    void otherWritersWaitForTheWork() {
        QFETCH(QString, writer);
        MainWindowFixture f;
        f.modFile("Alpha", "odf/ships/a.odf", "a");
        f.modFile("Alpha", "odf/stations/s.odf", "s");
        MainWindow& w = f.start();
        const fs::path modInfo = f.mod("Alpha") / "ModInfo.txt";
        const fs::path pasted = f.mod("Alpha") / "odf" / "stations" / "a.odf";
        const fs::path removed = f.mod("Alpha") / "odf" / "stations" / "s.odf";

        // The player's way to the writer, and the input that writes; the
        // window is opened (and a file copied) before the work.
        std::function<void()> reach;
        std::function<void()> write;
        std::function<bool()> written;
        if (writer == "Make ModInfo.txt file") {
            w.editModInfoItem->trigger();
            ModInfoEditor* editor = w.modInfoEditor();
            QVERIFY(editor && QTest::qWaitForWindowActive(editor));
            QVERIFY(w.selectMod(QStringLiteral("Alpha")));
            QCOMPARE(editor->modChooser->currentText(), QStringLiteral("Alpha"));
            QTest::keyClicks(editor->authorEdit, QStringLiteral("Ann"));
            reach = [&f] {
                f.prompter.expect({QStringLiteral("Are you sure you want to make the ModInfo.txt "
                                                  "file of the Alpha mod?"),
                                   QStringLiteral("Make file?"), PromptIcon::Question,
                                   PromptButtons::YesNo, PromptAnswer::Yes});
            };
            write = [editor] {
                QTest::mouseClick(editor->makeFileButton, Qt::LeftButton);
            };
            written = [&] {
                return fs::exists(modInfo);
            };
        } else {
            w.analyzeModItem->trigger();
            ModAnalyzer* a = w.analyzerWindow();
            QVERIFY(a);
            const auto clickNode = [a](const QString& folder) {
                QTreeWidgetItem* node = a->folderTree->topLevelItem(0);
                for (const QString& part : folder.split(u'\\').mid(1)) {
                    node->setExpanded(true);
                    QTreeWidgetItem* next = nullptr;
                    for (int i = 0; i < node->childCount() && !next; ++i) {
                        if (node->child(i)->text(0) == part) {
                            next = node->child(i);
                        }
                    }
                    QVERIFY2(next, qPrintable(part));
                    node = next;
                }
                QTest::mouseClick(a->folderTree->viewport(), Qt::LeftButton, {},
                                  a->folderTree->visualItemRect(node).center());
            };
            const auto selectLine = [a](const QString& name) {
                const auto items = a->fileList->findItems(name, Qt::MatchExactly);
                QVERIFY2(items.size() == 1, qPrintable(name));
                QTest::mouseClick(a->fileList->viewport(), Qt::LeftButton, {},
                                  a->fileList->visualItemRect(items.front()).center());
                QCOMPARE(a->selectedLine(), name);
            };
            clickNode(QStringLiteral("mods\\Alpha\\odf\\ships"));
            selectLine(QStringLiteral("a.odf"));
            QTest::keyClick(a->fileList, Qt::Key_C, Qt::ControlModifier);
            // Every rescan of the library rebuilds the tree: the folder is
            // clicked again once the work runs.
            reach = [clickNode, selectLine] {
                clickNode(QStringLiteral("mods\\Alpha\\odf\\stations"));
                selectLine(QStringLiteral("s.odf"));
            };
            const bool paste = writer == "paste in the analyzer";
            write = [a, paste] {
                QTest::keyClick(a->fileList, paste ? Qt::Key_V : Qt::Key_D, Qt::ControlModifier);
            };
            written = [&, paste] {
                return paste ? fs::exists(pasted) : !fs::exists(removed);
            };
        }
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));

        {
            Gate gate(f);
            f.prompter.expect(installQuestion(QStringLiteral("Alpha")));
            QSignalSpy finished(&w, &MainWindow::operationFinished);
            QTest::mouseClick(w.installButton, Qt::LeftButton);
            QVERIFY(gate.waitUntilHeld());
            const Snapshot mods = snapshot(f.prefix.modsHost());
            reach();
            f.prompter.expect(StillAtWork);
            write();
            verifyPrompter(f.prompter);
            QCOMPARE(snapshot(f.prefix.modsHost()), mods);
            gate.open();
            QVERIFY(finished.wait(60000));
            verifyPrompter(f.prompter);
        }
        QVERIFY(!written());
        reach();
        write();
        verifyPrompter(f.prompter);
        QVERIFY(written());
    }

    // While the work runs the game cannot be started (the Manager menu
    // leaves Launch off: it writes into the game and ends the window), Quit
    // asks as closing does, and a game directory chosen in the dialog opened
    // before is refused, the bar and its Cancel kept in place. After the
    // work the window is as before it.
    void theWindowLeavesTheWorkAlone() {
        MainWindowFixture f;
        f.gameFile("Armada2.exe", "exe");
        f.modFile("Alpha", "odf/a.odf", "mod");
        const QString other = QStringLiteral("C:\\Games\\Other");
        TempPrefix::writeFile(f.prefix.host("C:\\Games\\Other\\Armada2.exe"), "exe");
        MainWindow& w = f.start();
        QVERIFY(showActive(w));
        w.changeGameDirectoryItem->trigger();
        GameDirectoryDialog* dialog = w.gameDirectoryDialog();
        QVERIFY(dialog);
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));

        Gate gate(f);
        f.prompter.expect(installQuestion(QStringLiteral("Alpha")));
        QSignalSpy finished(&w, &MainWindow::operationFinished);
        QTest::mouseClick(w.installButton, Qt::LeftButton);
        QVERIFY(gate.waitUntilHeld());

        w.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QTest::keyClick(&w, Qt::Key_G, Qt::AltModifier);
        QTRY_VERIFY(w.managerMenu->isVisible());
        QVERIFY(!w.launchGameItem->isEnabled());
        f.prompter.expect({QStringLiteral("Pellor is still installing Alpha. Stop it, and quit "
                                          "once the game is whole again?"),
                           QStringLiteral("Pellor"), PromptIcon::Question, PromptButtons::YesNo,
                           PromptAnswer::No});
        QTest::keyClick(w.managerMenu, Qt::Key_Q);
        QTRY_VERIFY(!w.managerMenu->isVisible());
        verifyPrompter(f.prompter);
        QCOMPARE(f.endProcessCalls, 0);
        QVERIFY(w.operations().running() && !w.operations().cancelling());

        // The work goes on in the game it began in: the choice is refused
        // until it ends, and the bar and its Cancel stay.
        const std::string before = w.gameDirectory();
        dialog->directoryEdit->clear();
        QTest::keyClicks(dialog->directoryEdit, other);
        f.prompter.expect(StillAtWork);
        QTest::mouseClick(dialog->applyButton, Qt::LeftButton);
        verifyPrompter(f.prompter);
        QCOMPARE(w.gameDirectory(), before);
        QVERIFY(w.progressBar->isVisible() && w.cancelButton->isVisible());
        QVERIFY(w.modList->geometry().bottom() < w.progressBar->geometry().top());

        gate.open();
        QVERIFY(finished.wait(60000));
        verifyPrompter(f.prompter);
        QCOMPARE(f.endProcessCalls, 0);
        QVERIFY(w.progressBar->isHidden() && w.cancelButton->isHidden());
        QCOMPARE(w.modList->height(), 316);
        // Installed into the game it began in.
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "odf" / "a.odf"), "mod");
        w.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QTest::keyClick(&w, Qt::Key_G, Qt::AltModifier);
        QTRY_VERIFY(w.managerMenu->isVisible());
        QVERIFY(w.launchGameItem->isEnabled());
        w.managerMenu->hide();
    }

private:
    // The child of the kill test: the window with the mod, the install
    // cancelled in its first batch, ended at step `mode` of the undo, or
    // (mode "count") let to finish, its count of steps told.
    void runKilledWindow(const std::string& mode) {
        const fs::path report = std::getenv(ChildReport);
        MainWindowFixture f;
        makeTwoBatchMod(f, "M");
        MainWindow& w = f.start();
        TempPrefix::writeFile(report / "prefix", f.prefix.path().string());
        TempPrefix::writeFile(report / "game-path", f.prefix.gameHost().string());
        TempPrefix::writeFile(report / "mod-path", f.mod("M").string());
        const Snapshot before = snapshot(f.prefix.gameHost());
        TempPrefix::writeFile(report / "game", describe(before));
        TempPrefix::writeFile(report / "mod", describe(snapshot(f.mod("M"))));
        QVERIFY(w.selectMod(QStringLiteral("M")));

        const std::string game = realPath(f.prefix.gameHost());
        WatchedSteps steps(StepRule{"rename", game}, StepRule{"unlink", game},
                           mode == "count" ? 0 : std::stol(mode));
        f.prompter.expect(installQuestion(QStringLiteral("M")));
        QVERIFY(cancelAtTheHeldStep(w, w.installButton));
        QVERIFY2(mode == "count", "the undo ended before the step the kill was set for");
        verifyPrompter(f.prompter);
        QCOMPARE(snapshot(f.prefix.gameHost()), before);
        TempPrefix::writeFile(report / "steps", std::to_string(WatchedSteps::counted()));
    }
};

// The work's steps are watched through the kill shim: without it preloaded,
// the program runs itself again with it.
int main(int argc, char** argv) {
    if (!dlsym(RTLD_DEFAULT, "pellor_shim_watch")) {
        if (std::getenv("PELLOR_SHIM_PRELOADED")) {
            std::fprintf(stderr, "the kill shim cannot be preloaded: %s\n", PELLOR_KILL_PRELOAD);
            return 1;
        }
        setenv("PELLOR_SHIM_PRELOADED", "1", 1);
        setenv("LD_PRELOAD", PELLOR_KILL_PRELOAD, 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    // The programs this one runs (python3, pellor-cli) start without it; a
    // copy of itself preloads it again.
    unsetenv("LD_PRELOAD");
    unsetenv("PELLOR_SHIM_PRELOADED");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    OperationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "OperationsTest.moc"
