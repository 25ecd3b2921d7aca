// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up on real prefixes: the registry, the mods folder, the game count,
// the modal change-directory dialog, and the single running copy.
#include "GuiSupport.h"
#include "platform/SingleInstance.h"
#include "support/EndlessFiles.h"
#include "support/RunProcess.h"
#include "ui/Captions.h"
#include "windows/DirListBox.h"
#include "windows/GameDirectoryDialog.h"
#include "windows/InstalledModsWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace pellor;
using namespace pellor::test;

namespace {

// Runs the script once the change-directory dialog is up as a modal window.
void whenModal(std::function<void(GameDirectoryDialog&)> script) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, script] {
        if (auto* dialog = qobject_cast<GameDirectoryDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            script(*dialog);
        }
    });
    timer->start(10);
}

// The texts the game file count label showed each time it was painted, a
// repeated one once. It watches every label of the process: the window is
// made inside MainWindowFixture::start().
class CountPaintLog : public QObject {
public:
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint &&
            watched->objectName() == QLatin1String("lblA2NumOfFiles")) {
            const QString text = static_cast<QLabel*>(watched)->text();
            if (texts.isEmpty() || texts.back() != text) {
                texts << text;
            }
        }
        return false;
    }
};

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    void registryValuePresent_countsGameFilesInStepsOfNine() {
        MainWindowFixture f;
        for (int i = 0; i < 14; ++i) {
            f.gameFile("odf/ships/s" + std::to_string(i) + ".odf");
        }
        for (int i = 0; i < 6; ++i) {
            f.gameFile("file" + std::to_string(i) + ".txt");
        }
        f.gameFile("odf/ships/unknown/not-counted.odf");
        f.mod("Alpha");
        MainWindow* w = &f.start();
        QCOMPARE(w->gameDirectory(), std::string(TempPrefix::GameDirectory));
        QCOMPARE(w->gameFileCountLabel->text(), QStringLiteral("20"));
        QCOMPARE(w->gameFileCount(), 0);
        QCOMPARE(w->modNames(), QStringList{QStringLiteral("Alpha")});
        QCOMPARE(w->selectedModText(), QStringLiteral("Alpha"));
        QVERIFY(w->gameDirectoryDialog() == nullptr);
        for (QWidget* c : std::initializer_list<QWidget*>{w->modList, w->refreshButton,
                                                          w->installButton, w->uninstallButton}) {
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
        }
        QCOMPARE(w->modFileCountLabel->text(), QStringLiteral("Number of files in current mod: 0"));
        verifyPrompter(f.prompter);
    }

    // An INSTALLPATH in Wine's short form, as GetShortPathNameW gives it, is
    // the game: no dialog, the game's files counted.
    void shortInstallPath_isTheGame() {
        MainWindowFixture f;
        const std::string shortGame = "C:\\PROG~FBU\\ACTI~QHY\\STAR~42I";
        f.prefix.setInstallPath(shortGame);
        f.gameFile("Armada2.exe");
        f.gameFile("odf/ships/s.odf");
        // A dialog that opens after all is closed at once, which ends
        // start-up, and fails the test.
        bool asked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* dialog =
                    qobject_cast<GameDirectoryDialog*>(QApplication::activeModalWidget())) {
                asked = true;
                dialog->close();
            }
        });
        watch.start(10);
        MainWindow& w = f.start();
        watch.stop();
        QVERIFY(!asked);
        QVERIFY(w.gameDirectoryDialog() == nullptr);
        QCOMPARE(w.gameDirectory(), shortGame);
        QCOMPARE(w.gameFileCountLabel->text(), QStringLiteral("2"));
        verifyPrompter(f.prompter);
    }

    // With a frame for every step, every ninth file is painted.
    void countLabelIsRepaintedAtEveryNinth() {
        MainWindowFixture f;
        f.countFrame = std::chrono::milliseconds(0);
        for (int i = 0; i < 20; ++i) {
            f.gameFile("bmp/b" + std::to_string(i) + ".bmp");
        }
        CountPaintLog log;
        qApp->installEventFilter(&log);
        f.start();
        qApp->removeEventFilter(&log);
        QVERIFY2(log.texts.contains(QStringLiteral("9")), qPrintable(log.texts.join(u',')));
        QVERIFY2(log.texts.contains(QStringLiteral("18")), qPrintable(log.texts.join(u',')));
        QCOMPARE(log.texts.indexOf(QStringLiteral("9")) < log.texts.indexOf(QStringLiteral("18")),
                 true);
        QCOMPARE(f.window().gameFileCountLabel->text(), QStringLiteral("20"));
    }

    // At most one repaint a frame: however many steps are painted, each one
    // is a ninth file, they go up, and the label ends at the visible count.
    void countLabelStepsByNineAtMostOnceAFrame() {
        MainWindowFixture f;
        const char* folders[] = {"bmp/", "odf/ships/", "", "sounds/effects/"};
        for (int i = 0; i < 1000; ++i) {
            f.gameFile(std::string(folders[i % 4]) + "f" + std::to_string(i) + ".dat");
        }
        TempPrefix::setHidden(f.gameFile("bmp/hidden.bmp"));
        f.gameFile("odf/.dotted.odf");
        CountPaintLog log;
        qApp->installEventFilter(&log);
        f.start();
        qApp->removeEventFilter(&log);
        const QString seen = log.texts.join(u',');
        QList<int> counts;
        for (const QString& text : log.texts) {
            bool number = false;
            const int n = text.toInt(&number);
            if (number && n != 0 && n != 1000) { // before and after the count
                counts << n;
            }
        }
        QVERIFY2(!counts.isEmpty(), qPrintable(seen));
        QCOMPARE(counts.front(), 9);
        for (qsizetype i = 0; i < counts.size(); ++i) {
            QVERIFY2(counts[i] % 9 == 0, qPrintable(seen));
            QVERIFY2(i == 0 || counts[i] > counts[i - 1], qPrintable(seen));
        }
        QCOMPARE(f.window().gameFileCountLabel->text(), QStringLiteral("1000"));
    }

    void noUsableGameDirectory_data() {
        QTest::addColumn<QString>("registry");
        const QString key =
            QStringLiteral("[Software\\\\Activision\\\\Star Trek Armada II\\\\v1.0] 1700000000\n");
        QTest::newRow("value absent") << QString();
        QTest::newRow("REG_EXPAND_SZ")
            << key + QStringLiteral("\"INSTALLPATH\"=str(2):\"C:\\\\Program Files\\\\Activision\\\\"
                                    "Star Trek Armada II\"\n");
        QTest::newRow("folder missing")
            << key + QStringLiteral("\"INSTALLPATH\"=\"C:\\\\Games\\\\Nowhere\"\n");
    }

    // The dialog's folder list starts at C:\ for the player to browse from;
    // Cancel and a refused path keep it up until a directory is accepted.
    void noUsableGameDirectory() {
        QFETCH(QString, registry);
        MainWindowFixture f;
        f.prefix.writeSystemReg(registry.toStdString());
        f.gameFile("Armada2.exe");
        bool scripted = false;
        whenModal([&](GameDirectoryDialog& dialog) {
            scripted = true;
            MainWindow& w = f.window();
            QCOMPARE(w.gameDirectory(), std::string(MainWindow::GameDirectoryNotFound));
            QCOMPARE(w.gameFileCountLabel->text(), QStringLiteral("(Armada II folder not found)"));
            QCOMPARE(dialog.currentDirectoryLabel->text(),
                     QString::fromLatin1(MainWindow::GameDirectoryNotFound));
            QCOMPARE(dialog.dirListBox->path(), std::string("C:\\"));
            QVERIFY(dialog.dirListBox->count() > 1);
            QCOMPARE(dialog.dirListBox->item(0)->text(), QStringLiteral("c:\\"));
            QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
            QCOMPARE(f.prompter.beeps, 1);
            QVERIFY(dialog.isVisible());
            dialog.directoryEdit->setText(QStringLiteral("C:\\Games\\Nowhere"));
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            dialog.directoryEdit->setText(QString::fromLatin1(TempPrefix::GameDirectory.data()));
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        });
        f.start();
        QVERIFY(scripted);
        QCOMPARE(f.window().gameDirectory(), std::string(TempPrefix::GameDirectory));
        // The count is not redone until a scan that counts.
        QCOMPARE(f.window().gameFileCountLabel->text(),
                 QStringLiteral("(Armada II folder not found)"));
        QVERIFY(!f.window().changeGameDirectoryItem->isChecked());
        verifyPrompter(f.prompter);
    }

    // On a ~/.wine Pellor fell back to, without the game, nothing is made
    // before the player has chosen: closing the dialog leaves the prefix as
    // it was; a game directory chosen there brings the program folders.
    void fallbackPrefixWithoutTheGameGetsItsFoldersOnlyOnceAGameIsChosen_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("dialog closed") << false;
        QTest::newRow("game chosen") << true;
    }
    void fallbackPrefixWithoutTheGameGetsItsFoldersOnlyOnceAGameIsChosen() {
        QFETCH(bool, choose);
        MainWindowFixture f;
        f.fallbackPrefix = true;
        f.prefix.writeSystemReg("");
        f.gameFile("Armada2.exe");
        const auto pellor = f.prefix.host("C:\\Program Files\\Activision\\Pellor");
        std::filesystem::remove_all(pellor);
        bool pellorAtTheDialog = true;
        whenModal([&](GameDirectoryDialog& dialog) {
            pellorAtTheDialog = std::filesystem::exists(pellor);
            if (choose) {
                dialog.directoryEdit->setText(
                    QString::fromLatin1(TempPrefix::GameDirectory.data()));
                QTest::mouseClick(dialog.okButton, Qt::LeftButton);
            } else {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            }
        });
        MainWindow& w = f.start();
        QVERIFY(!pellorAtTheDialog);
        QCOMPARE(f.endProcessCalls, choose ? 0 : 1);
        QCOMPARE(std::filesystem::is_directory(f.prefix.modsHost()), choose);
        if (choose) {
            QCOMPARE(w.modNames(), QStringList{QStringLiteral("(No mods found.)")});
        } else {
            QVERIFY(!std::filesystem::exists(pellor));
        }
        verifyPrompter(f.prompter);
    }

    // Closing the dialog at start-up, without a directory, ends Pellor.
    void closingTheDialogAtStartupEnds_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close box") << false;
        QTest::newRow("Escape") << true;
    }
    void closingTheDialogAtStartupEnds() {
        QFETCH(bool, escape);
        MainWindowFixture f;
        f.prefix.writeSystemReg("");
        whenModal([&](GameDirectoryDialog& dialog) {
            if (escape) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            } else {
                QVERIFY(dialog.close());
            }
        });
        MainWindow& w = f.start(); // returns: the dialog is gone
        QCOMPARE(f.endProcessCalls, 1);
        QVERIFY(!w.gameDirectoryDialog() || !w.gameDirectoryDialog()->isVisible());
        verifyPrompter(f.prompter);
    }

    // At start-up on a prefix without the game, C:\\windows is no game: the
    // real box asks, Enter answers No and the dialog stays without a
    // directory. The folder that holds Armada2.exe is taken without a box.
    void startupDialog_folderWithoutTheGameIsRefusedByEnter() {
        MainWindowFixture f;
        f.prefix.writeSystemReg("");
        std::filesystem::create_directories(f.prefix.host("C:\\windows\\system32"));
        f.gameFile("Armada2.exe");
        WidgetPrompter realBoxes;
        f.realPrompter = &realBoxes;
        QStringList boxes; // title, text and default button of each box, as shown
        bool scripted = false;
        whenModal([&](GameDirectoryDialog& dialog) {
            scripted = true;
            auto* answer = new QTimer;
            QObject::connect(answer, &QTimer::timeout, [answer, &boxes] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    answer->stop();
                    answer->deleteLater();
                    boxes << box->windowTitle() << box->text()
                          << box->defaultButton()->text().remove(u'&');
                    QTest::keyClick(box, Qt::Key_Return);
                }
            });
            answer->start(10);
            dialog.directoryEdit->clear();
            QTest::keyClicks(dialog.directoryEdit, QStringLiteral("C:\\windows"));
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
            QCOMPARE(boxes, (QStringList{QStringLiteral("Pellor"),
                                         QStringLiteral("C:\\windows does not hold Armada2.exe. "
                                                        "Use it anyway?"),
                                         QStringLiteral("No")}));
            QVERIFY(dialog.isVisible());
            QCOMPARE(f.window().gameDirectory(), std::string(MainWindow::GameDirectoryNotFound));
            dialog.directoryEdit->clear();
            QTest::keyClicks(dialog.directoryEdit,
                             QString::fromLatin1(TempPrefix::GameDirectory.data()));
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        });
        MainWindow& w = f.start();
        QVERIFY(scripted);
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(w.gameDirectory(), std::string(TempPrefix::GameDirectory));
        QCOMPARE(f.endProcessCalls, 0);
        QVERIFY(!std::filesystem::exists(f.prefix.host("C:\\windows\\odf")));
    }

    // The game chosen in the dialog is the one the next start of the window
    // takes on that prefix, while its folder still holds the game; else the
    // registry's, else the start-up dialog asks. The tooltip of the game
    // file count names the game and the prefix in use.
    void theChosenGameIsKeptForTheNextStart_data() {
        QTest::addColumn<QString>("then"); // what becomes of the chosen folder before the restart
        QTest::addColumn<QString>("used"); // the game directory at the next start
        const QString second = QStringLiteral("C:\\Games\\Second A2");
        const QString registry = QString::fromLatin1(TempPrefix::GameDirectory.data());
        QTest::newRow("kept") << QString() << second;
        QTest::newRow("Armada2.exe gone") << QStringLiteral("program") << registry;
        QTest::newRow("folder gone, no registry value")
            << QStringLiteral("folder") << QString::fromLatin1(MainWindow::GameDirectoryNotFound);
    }
    void theChosenGameIsKeptForTheNextStart() {
        QFETCH(QString, then);
        QFETCH(QString, used);
        MainWindowFixture f;
        const QString second = QStringLiteral("C:\\Games\\Second A2");
        const auto secondHost = f.prefix.host(second.toStdString());
        TempPrefix::writeFile(secondHost / "Armada2.exe", "MZ");
        const QString prefixLine =
            QStringLiteral("\nWine prefix: ") + QString::fromStdString(f.prefix.path().string());
        MainWindow& w = f.start();
        QCOMPARE(w.gameFileCountLabel->toolTip(),
                 QStringLiteral("Game folder: ") +
                     QString::fromLatin1(TempPrefix::GameDirectory.data()) + prefixLine);
        QTest::keyClick(w.modList, Qt::Key_H, Qt::ControlModifier);
        GameDirectoryDialog* dialog = w.gameDirectoryDialog();
        QVERIFY(dialog && dialog->isVisible());
        dialog->directoryEdit->clear();
        QTest::keyClicks(dialog->directoryEdit, second);
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(w.gameDirectory()), second);
        QCOMPARE(w.gameFileCountLabel->toolTip(),
                 QStringLiteral("Game folder: ") + second + prefixLine);
        QCOMPARE(w.windowTitle(), QStringLiteral("Pellor"));
        QVERIFY(std::filesystem::is_regular_file(f.configFolder() / "Pellor" / "Pellor.ini"));

        if (then == QLatin1String("program")) {
            std::filesystem::remove(secondHost / "Armada2.exe");
        } else if (then == QLatin1String("folder")) {
            std::filesystem::remove_all(secondHost);
            f.prefix.writeSystemReg("");
        }
        bool asked = false;
        if (used == QLatin1String(MainWindow::GameDirectoryNotFound)) {
            whenModal([&](GameDirectoryDialog& startup) {
                asked = true;
                QCOMPARE(startup.currentDirectoryLabel->text(), used);
                startup.close();
            });
        }
        MainWindow& again = f.start();
        QCOMPARE(QString::fromStdString(again.gameDirectory()), used);
        QCOMPARE(again.gameFileCountLabel->toolTip(),
                 QStringLiteral("Game folder: ") + used + prefixLine);
        QCOMPARE(asked, used == QLatin1String(MainWindow::GameDirectoryNotFound));
        QCOMPARE(f.endProcessCalls, asked ? 1 : 0);
        QCOMPARE(again.windowTitle(), QStringLiteral("Pellor"));
        verifyPrompter(f.prompter);
    }

    void capitalisedModsFolderIsRenamed() {
        MainWindowFixture f;
        std::filesystem::remove_all(f.prefix.modsHost());
        const auto upper = f.prefix.host(TempPrefix::PellorDirectory) / "MODS";
        TempPrefix::writeFile(upper / "Beta" / "Readme.txt", "r");
        TempPrefix::writeFile(upper / "loose file.txt", "not a mod");
        MainWindow& w = f.start();
        QVERIFY(std::filesystem::is_directory(f.prefix.modsHost()));
        QVERIFY(!std::filesystem::exists(upper));
        QCOMPARE(w.modNames(), QStringList{QStringLiteral("Beta")});
        QVERIFY(std::filesystem::exists(f.prefix.modsHost() / "loose file.txt"));
    }

    // A GOG game Heroic installed: no registry value, the game outside the
    // prefix, named only by the launcher's record. Start-up takes it
    // through the prefix's Z: drive, without a dialog, and an install and
    // uninstall into it round-trip exactly.
    void theLaunchersGameOutsideThePrefixIsFoundAtStartUp() {
        MainWindowFixture f;
        f.prefix.writeSystemReg(""); // TempPrefix keeps Wine's Z: drive to the host's root
        const std::filesystem::path game = f.prefix.path() / "Heroic/Star Trek Armada II";
        TempPrefix::writeFile(game / "Armada2.exe", "MZ");
        TempPrefix::writeFile(game / "odf/a.odf", "game");
        f.modFile("Alpha", "odf/a.odf", "mod");
        f.modFile("Alpha", "odf/b.odf", "mod");
        FoundPrefix heroic{"Heroic", f.prefix.path(), game, {}};
        heroic.recordedGame = game;
        f.discovered = {heroic};
        const Snapshot before = snapshot(game);
        MainWindow& w = f.start();
        QVERIFY(w.gameDirectoryDialog() == nullptr);
        QCOMPARE(QString::fromStdString(w.gameDirectory()),
                 QStringLiteral("Z:") + QString::fromStdString(game.string()).replace(u'/', u'\\'));
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        f.prompter.expect(
            {QStringLiteral("You have selected the Alpha mod. Do you want to install it?"),
             QStringLiteral("Install Alpha mod?"), PromptIcon::Question, PromptButtons::YesNo,
             PromptAnswer::Yes});
        QVERIFY(runOperation(w, [&] { w.installSelectedMod(); }));
        QCOMPARE(TempPrefix::readFile(game / "odf/a.odf"), std::string("mod"));
        f.prompter.expect({QStringLiteral("Are you sure you want to uninstall the Alpha mod?"),
                           QStringLiteral("Uninstall Alpha mod?"), PromptIcon::Question,
                           PromptButtons::YesNo, PromptAnswer::Yes});
        QVERIFY(runOperation(w, [&] { w.uninstallSelectedMod(); }));
        verifyPrompter(f.prompter);
        QCOMPARE(snapshot(game), before);
    }

    void missingModsFolderIsMade() {
        MainWindowFixture f;
        std::filesystem::remove_all(f.prefix.modsHost());
        MainWindow& w = f.start();
        QVERIFY(std::filesystem::is_directory(f.prefix.modsHost()));
        QCOMPARE(w.modNames(), QStringList{QString::fromLatin1("(No mods found.)")});
        w.installedModsItem->trigger();
        QVERIFY(w.installedModsWindow()->installedModList->showsEmptyText());
        QCOMPARE(w.installedModsWindow()->installedModList->emptyText(),
                 QStringLiteral("(No mods found.)"));
        // The first scan enables the commands even so.
        QVERIFY(w.installButton->isEnabled());
        QVERIFY(w.modList->isEnabled());
    }

    // A fresh prefix has no program directory: start-up makes it, and a new
    // mod folder can be made at once.
    void freshPrefixGetsTheProgramDirectory() {
        MainWindowFixture f;
        std::filesystem::remove_all(f.prefix.host("C:\\Program Files\\Activision\\Pellor"));
        MainWindow& w = f.start();
        QVERIFY(std::filesystem::is_directory(f.prefix.modsHost()));
        QCOMPARE(w.modNames(), QStringList{QString::fromLatin1("(No mods found.)")});
        f.prompter.expectInput(QStringLiteral("First"));
        w.newFolderItem->trigger();
        verifyPrompter(f.prompter);
        QVERIFY(std::filesystem::is_directory(f.prefix.modsHost() / "First"));
        QCOMPARE(w.modNames(), QStringList{QStringLiteral("First")});
    }

    // What keeps the folders from being made is said, with its reason.
    void programDirectoryThatCannotBeMadeIsReported() {
        MainWindowFixture f;
        const auto pellor = f.prefix.host(TempPrefix::PellorDirectory);
        std::filesystem::remove_all(pellor);
        TempPrefix::writeFile(pellor, "a file in the way");
        ScriptedPrompter::Box box{QStringLiteral("The mods folder could not be made: "),
                                  QStringLiteral("Pellor"), PromptIcon::Warning, PromptButtons::Ok,
                                  PromptAnswer::Ok};
        box.textIsPrefix = true;
        f.prompter.expect(box);
        MainWindow& w = f.start();
        verifyPrompter(f.prompter);
        QVERIFY2(f.prompter.shown.front().text.contains(QStringLiteral("Activision\\Pellor")),
                 qPrintable(f.prompter.shown.front().text));
        QCOMPARE(w.modNames(), QStringList{QString::fromLatin1("(No mods found.)")});
    }

    void timerFillsThePanelOnceAfterASecond() {
        MainWindowFixture f;
        f.modFile("Alpha", "ModInfo.txt", "Author: Ann\r\n");
        MainWindow& w = f.start();
        // Start-up's own selection already filled it; the tick fills it again.
        setMnemonicCaption(w.makerValue, QStringLiteral("stale"));
        QVERIFY(w.selectionTimer->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(captionOf(w.makerValue), QStringLiteral("Ann"), 3000);
        QVERIFY(!w.selectionTimer->isActive());
    }

    // The first mod's ModInfo.txt and ModPic.bmp never end (a FIFO, a link
    // to /dev/zero) or claim a terabyte: the window comes up with the missing
    // texts and the invalid picture, also after the timer fills it again.
    void endlessFilesOfTheFirstMod_windowComesUp_data() {
        QTest::addColumn<int>("kind");
        for (const EndlessKind kind : endlessKinds()) {
            QTest::newRow(endlessName(kind)) << static_cast<int>(kind);
        }
    }
    void endlessFilesOfTheFirstMod_windowComesUp() {
        QFETCH(int, kind);
        MainWindowFixture f;
        for (const char* name : {"ModInfo.txt", "ModPic.bmp"}) {
            makeEndless(f.mod("Alpha") / name, static_cast<EndlessKind>(kind));
        }
        f.mod("Beta");
        MainWindow& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(!w.selectionTimer->isActive(), 3000);
        QCOMPARE(w.selectedModText(), QStringLiteral("Alpha"));
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("(File does not contain author)"));
        QVERIFY(w.bannerLayout());
        QVERIFY(!w.invalidPictureLabel->isHidden());
    }

    // A second copy started while the window runs brings that window to the
    // front (here: out of its minimized state) and ends, saying nothing.
    void secondCopyBringsTheRunningWindowForward() {
        MainWindowFixture f;
        const std::filesystem::path lockFile = SingleInstanceLock::defaultPath();
        QVERIFY(!lockFile.empty());
        SingleInstanceLock lock(lockFile);
        QVERIFY(lock.acquired());
        MainWindow& w = f.start();
        w.hearSecondCopies(lock);
        w.showMinimized();
        QVERIFY(w.windowState() & Qt::WindowMinimized);
        const ProcessResult run =
            runProcess(PELLOR_PATH, {},
                       {{"XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR").toStdString()},
                        {"WINEPREFIX", f.prefix.path().string()},
                        {"QT_QPA_PLATFORM", "offscreen"}});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromStdString(run.out + run.err), QString());
        QTRY_VERIFY(!(w.windowState() & Qt::WindowMinimized));
        QVERIFY(w.isVisible());
    }

    void secondCopyEndsAtOnce() {
        const auto runtime =
            std::filesystem::temp_directory_path() /
            ("pellor-lock-test-" + std::to_string(QCoreApplication::applicationPid()));
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // The lock's place as the program finds it under that runtime folder.
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QByteArray(runtime.c_str()));
        const std::filesystem::path lockFile = SingleInstanceLock::defaultPath();
        oldRuntime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", oldRuntime);
        QVERIFY(!lockFile.empty());
        {
            SingleInstanceLock first(lockFile);
            QVERIFY(first.acquired());
            SingleInstanceLock second(lockFile);
            QVERIFY(!second.acquired());
            // The real program, started while a copy holds the lock, ends silently.
            TempPrefix prefix;
            const ProcessResult run = runProcess(PELLOR_PATH, {},
                                                 {{"XDG_RUNTIME_DIR", runtime.string()},
                                                  {"WINEPREFIX", prefix.path().string()},
                                                  {"QT_QPA_PLATFORM", "offscreen"}});
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(QString::fromStdString(run.out + run.err), QString());
            // Asked for its version, it answers all the same.
            const ProcessResult version = runProcess(
                PELLOR_PATH, {"--version"},
                {{"XDG_RUNTIME_DIR", runtime.string()}, {"QT_QPA_PLATFORM", "offscreen"}});
            QCOMPARE(version.exitCode, 0);
            QVERIFY2(version.out.find("Pellor ") != std::string::npos, version.out.c_str());
        }
        SingleInstanceLock again(lockFile);
        QVERIFY(again.acquired());
        std::filesystem::remove_all(runtime);
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
