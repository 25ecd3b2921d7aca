// SPDX-License-Identifier: GPL-3.0-or-later
// The Launch menu, and the desktop shell behind openWithShell with recording
// programs first on PATH.
#include "GuiSupport.h"
#include "core/FileSystemService.h"
#include "ui/WebAddresses.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <cstdlib>
#include <fstream>

using namespace pellor;
using namespace pellor::test;

namespace {

// A folder with recording "wine" and "xdg-open" scripts, put first on PATH
// while the object lives.
class RecordingPath {
public:
    explicit RecordingPath(const std::filesystem::path& folder) : m_folder(folder) {
        std::filesystem::create_directories(folder);
        for (const char* name : {"wine", "xdg-open", "my-wine", "lutris-wine"}) {
            const auto script = folder / name;
            // The DLL overrides it was given go beside the log, first.
            TempPrefix::writeFile(script,
                                  "#!/bin/sh\nprintf '%s' \"${WINEDLLOVERRIDES-(unset)}\" > \"" +
                                      (folder / name).string() + ".dlls\"\nprintf '%s' " +
                                      "\"${DXVK_HUD-(unset)}\" > \"" + (folder / name).string() +
                                      ".hud\"\nprintf '%s|' \"$0\" " +
                                      "\"$@\" \"$WINEPREFIX\" > \"" + (folder / name).string() +
                                      ".log.tmp\"\nmv \"" + (folder / name).string() +
                                      ".log.tmp\" \"" + (folder / name).string() + ".log\"\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        setenv("PATH", (folder.string() + ":" + m_oldPath).c_str(), 1);
    }
    ~RecordingPath() { setenv("PATH", m_oldPath.c_str(), 1); }
    QString log(const char* name) const {
        return QString::fromStdString(
            TempPrefix::readFile(m_folder / (std::string(name) + ".log")));
    }
    // The WINEDLLOVERRIDES the program was started with; "(unset)" for none.
    QString dlls(const char* name) const {
        return QString::fromStdString(
            TempPrefix::readFile(m_folder / (std::string(name) + ".dlls")));
    }
    // Its DXVK_HUD, which a launcher may set for the game.
    QString hud(const char* name) const {
        return QString::fromStdString(
            TempPrefix::readFile(m_folder / (std::string(name) + ".hud")));
    }
    bool has(const char* name) const {
        return std::filesystem::exists(m_folder / (std::string(name) + ".log"));
    }

private:
    std::filesystem::path m_folder;
    std::string m_oldPath;
};

} // namespace

class LaunchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    void armadaII_writesTheBatchFileStartsItAndEnds() {
        MainWindowFixture f;
        f.gameFile("Armada2.exe", "MZ");
        f.gameFile("Pellor Launch A2.bat", std::string(500, 'o')); // an older one
        MainWindow& w = f.start();
        w.launchGameItem->trigger();
        const auto shortPath = w.fileSystem().shortPath(TempPrefix::GameDirectory);
        QVERIFY(shortPath.has_value());
        QCOMPARE(TempPrefix::readFile(f.prefix.gameHost() / "Pellor Launch A2.bat"),
                 "@Echo Off\r\nCD " + *shortPath + "\r\nArmada2.exe\r\n");
        QCOMPARE(f.shell.opened, std::vector<std::string>{std::string(TempPrefix::GameDirectory) +
                                                          "\\Pellor Launch A2.bat"});
        QCOMPARE(f.endProcessCalls, 1);
    }

    // No usable wine: the tool says so and stays open.
    void armadaII_withoutWineSaysWhyAndStaysOpen_data() {
        QTest::addColumn<QString>("wine"); // WINE; empty: unset, with nothing on PATH
        QTest::addColumn<QString>("reason");
        QTest::newRow("WINE names nothing") << "no-such-wine-program"
                                            << "the program 'no-such-wine-program' was not found";
        QTest::newRow("no wine on PATH") << ""
                                         << "the program 'wine' was not found";
        QTest::newRow("WINE is no program") << "/"
                                            << "the program '/' could not be run: ";
    }
    void armadaII_withoutWineSaysWhyAndStaysOpen() {
        QFETCH(QString, wine);
        QFETCH(QString, reason);
        MainWindowFixture f;
        f.gameFile("Armada2.exe", "MZ");
        HostShell host{PathMapper(f.prefix.path())};
        f.realShell = &host;
        const QByteArray oldPath = qgetenv("PATH");
        const auto emptyBin = f.prefix.path() / "empty-bin";
        std::filesystem::create_directories(emptyBin);
        qputenv("PATH", QByteArray(emptyBin.c_str()));
        wine.isEmpty() ? qunsetenv("WINE") : qputenv("WINE", wine.toUtf8());
        MainWindow& w = f.start();
        ScriptedPrompter::Box box{QStringLiteral("The game could not be started: ") + reason,
                                  QStringLiteral("Pellor"), PromptIcon::Warning, PromptButtons::Ok,
                                  PromptAnswer::Ok};
        box.textIsPrefix = true;
        f.prompter.expect(box);
        w.launchGameItem->trigger();
        qputenv("PATH", oldPath);
        qunsetenv("WINE");
        verifyPrompter(f.prompter);
        QCOMPARE(f.endProcessCalls, 0);
        QVERIFY(w.isVisible());
    }

    // Without xdg-open on PATH a folder or an address cannot be opened: the
    // player is told why, as the Launch menu's keys reach the item.
    void openingWithoutXdgOpenSaysWhy_data() {
        QTest::addColumn<char>("key"); // the item's mnemonic in the Launch menu
        QTest::addColumn<QString>("target");
        QTest::newRow("the game's folder") << 'r' << QString::fromLatin1(TempPrefix::GameDirectory);
        QTest::newRow("a web address") << 'c' << QString::fromStdString(modCentralAddress());
    }
    void openingWithoutXdgOpenSaysWhy() {
        QFETCH(char, key);
        QFETCH(QString, target);
        MainWindowFixture f;
        HostShell host{PathMapper(f.prefix.path())};
        f.realShell = &host;
        const QByteArray oldPath = qgetenv("PATH");
        const auto emptyBin = f.prefix.path() / "empty-bin";
        std::filesystem::create_directories(emptyBin);
        MainWindow& w = f.start();
        QVERIFY(showActive(w));
        ScriptedPrompter::Box box{
            target + QStringLiteral(" could not be opened: the program 'xdg-open' "
                                    "was not found (install xdg-utils, or put "
                                    "xdg-open on PATH)"),
            QStringLiteral("Pellor"), PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok};
        f.prompter.expect(box);
        qputenv("PATH", QByteArray(emptyBin.c_str()));
        QMenuBar* bar = w.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(w.managerMenu->menuAction()).center());
        QTRY_VERIFY(w.managerMenu->isVisible());
        QTest::keyClick(w.managerMenu, Qt::Key_L);
        QTRY_VERIFY(w.launchMenu->isVisible());
        QTest::keyClick(w.launchMenu, key);
        QTRY_VERIFY(f.prompter.done());
        qputenv("PATH", oldPath);
        verifyPrompter(f.prompter);
        QCOMPARE(f.endProcessCalls, 0);
    }

    // After the player chose another prefix, the game starts from its game
    // folder, in that prefix whatever WINEPREFIX says, with $WINE, else the
    // Wine its launcher records, else wine on PATH.
    void armadaII_startsInTheChosenPrefixWithItsWine_data() {
        QTest::addColumn<QString>("wineVariable"); // empty: unset
        QTest::addColumn<bool>("recorded");        // the launcher records lutris-wine
        QTest::addColumn<QString>("started");
        QTest::newRow("WINE first") << "my-wine" << true << "my-wine";
        QTest::newRow("then the launcher's") << "" << true << "lutris-wine";
        QTest::newRow("then wine on PATH") << "" << false << "wine";
    }
    void armadaII_startsInTheChosenPrefixWithItsWine() {
        QFETCH(QString, wineVariable);
        QFETCH(bool, recorded);
        QFETCH(QString, started);
        MainWindowFixture f;
        TempPrefix other;
        other.setInstallPath(TempPrefix::GameDirectory);
        TempPrefix::writeFile(other.gameHost() / "Armada2.exe", "MZ");
        const auto bin = f.prefix.path() / "bin";
        RecordingPath path(bin);
        f.discovered = {{"Lutris", other.path(), other.gameHost(),
                         recorded ? bin / "lutris-wine" : std::filesystem::path()}};
        HostShell host{PathMapper(f.prefix.path())};
        f.realShell = &host;
        setenv("WINEPREFIX", f.prefix.path().c_str(), 1);
        wineVariable.isEmpty() ? qunsetenv("WINE") : qputenv("WINE", wineVariable.toUtf8());
        MainWindow& w = f.start();
        choosePrefixRow(w, 0);
        QCOMPARE(w.prefix(), other.path());
        w.launchGameItem->trigger();
        unsetenv("WINEPREFIX");
        qunsetenv("WINE");
        QTRY_VERIFY(path.has(qPrintable(started)));
        QCOMPARE(path.log(qPrintable(started)).section(u'|', 1),
                 QStringLiteral("start|/unix|") +
                     QString::fromStdString((other.gameHost() / "Pellor Launch A2.bat").string()) +
                     u'|' + QString::fromStdString(other.path().string()) + u'|');
        for (const char* name : {"wine", "my-wine", "lutris-wine"}) {
            QCOMPARE(path.has(name), started == QLatin1String(name));
        }
        QVERIFY(!std::filesystem::exists(f.prefix.gameHost() / "Pellor Launch A2.bat"));
        QCOMPARE(f.endProcessCalls, 1);
        verifyPrompter(f.prompter);
    }

    // The game's folder brings d3d8.dll and winmm.dll, which Wine also has
    // built in: the game starts with them native first, the player's own
    // WINEDLLOVERRIDES winning for what it names, and the game file count's
    // tooltip names them.
    void armadaII_startsWithTheGamesOwnDllsNative_data() {
        QTest::addColumn<QString>("own"); // the player's WINEDLLOVERRIDES; empty: unset
        QTest::addColumn<bool>("lutris"); // Lutris keeps the prefix, with its settings
        QTest::addColumn<QString>("given");
        QTest::newRow("none of the player's") << "" << false << "d3d8,winmm=n,b";
        QTest::newRow("the player's own first") << "winmm=b" << false << "winmm=b;d3d8=n,b";
        QTest::newRow("the launcher's before ours") << "" << true << "d3d8=b;winmm=n,b";
        QTest::newRow("the player's before the launcher's")
            << "d3d8=n" << true << "d3d8=n;winmm=n,b";
    }
    void armadaII_startsWithTheGamesOwnDllsNative() {
        QFETCH(QString, own);
        QFETCH(bool, lutris);
        QFETCH(QString, given);
        MainWindowFixture f;
        if (lutris) {
            FoundPrefix kept{"Lutris", f.prefix.path(), f.prefix.gameHost(), {}};
            kept.gameEnvironment = {"DXVK_HUD=fps"};
            kept.dllOverrides = "d3d8=b";
            f.discovered = {kept};
        }
        f.gameFile("Armada2.exe", "MZ");
        f.gameFile("d3d8.dll", "MZ");
        f.gameFile("WINMM.DLL", "MZ");
        f.gameFile("binkw32.dll", "MZ");
        RecordingPath path(f.prefix.path() / "bin");
        HostShell host{PathMapper(f.prefix.path())};
        f.realShell = &host;
        unsetenv("WINE");
        own.isEmpty() ? qunsetenv("WINEDLLOVERRIDES") : qputenv("WINEDLLOVERRIDES", own.toUtf8());
        MainWindow& w = f.start();
        QVERIFY(w.gameFileCountLabel->toolTip().endsWith(
            QStringLiteral("\nThe game's own: d3d8.dll, winmm.dll")));
        w.launchGameItem->trigger();
        qunsetenv("WINEDLLOVERRIDES");
        QTRY_VERIFY(path.has("wine"));
        QCOMPARE(path.dlls("wine"), given);
        QCOMPARE(path.hud("wine"), lutris ? QStringLiteral("fps") : QStringLiteral("(unset)"));
        QCOMPARE(f.endProcessCalls, 1);
        verifyPrompter(f.prompter);
    }

    void armadaII_isGreyedWithoutTheProgramFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("present") << "Armada2.exe" << true;
        QTest::newRow("in capitals") << "ARMADA2.EXE" << false;
        // Wine lists the exact spelling alone when both are there.
        QTest::newRow("beside its twin") << "ARMADA2.EXE|Armada2.exe" << true;
        QTest::newRow("absent") << "" << false;
    }
    void armadaII_isGreyedWithoutTheProgramFile() {
        QFETCH(QString, file);
        QFETCH(bool, enabled);
        MainWindowFixture f;
        for (const QString& name : file.split(u'|', Qt::SkipEmptyParts)) {
            f.gameFile(name.toStdString());
        }
        MainWindow& w = f.start();
        QVERIFY(w.launchGameItem->isEnabled()); // until the menu first opens
        emit w.managerMenu->aboutToShow();
        QCOMPARE(w.launchGameItem->isEnabled(), enabled);
    }

    void otherItemsOpenTheirTargets() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        for (QAction* a : {w.openGameFolderItem, w.openPellorFolderItem, w.armadaUniverseItem,
                           w.armadaFleetCommandItem, w.modCentralItem}) {
            a->trigger();
        }
        const std::vector<std::string> expected{
            std::string(TempPrefix::GameDirectory), std::string(TempPrefix::PellorDirectory),
            armadaUniverseAddress(), armadaFleetCommandAddress(), modCentralAddress()};
        QCOMPARE(f.shell.opened, expected);
        QCOMPARE(f.endProcessCalls, 0);
    }

    void hostShell_startsWineOrTheDesktopOpener() {
        TempPrefix prefix;
        TempPrefix::writeFile(prefix.host("C:\\Games\\Go.BAT"), "@echo off\r\n");
        std::filesystem::create_directories(prefix.host("C:\\Games\\Folder"));
        RecordingPath path(prefix.path() / "bin");
        setenv("WINEPREFIX", prefix.path().c_str(), 1);
        unsetenv("WINE");
        HostShell shell{PathMapper(prefix.path())};

        QVERIFY(shell.openWithShell("C:\\games\\go.bat"));
        QTRY_VERIFY(path.has("wine"));
        QCOMPARE(path.log("wine").section(u'|', 1),
                 QStringLiteral("start|/unix|") +
                     QString::fromStdString(prefix.host("C:\\Games\\Go.BAT").string()) + u'|' +
                     QString::fromStdString(prefix.path().string()) + u'|');

        QVERIFY(shell.openWithShell("C:\\Games\\Folder"));
        QTRY_VERIFY(path.has("xdg-open"));
        QCOMPARE(path.log("xdg-open").section(u'|', 1, 1),
                 QString::fromStdString(prefix.host("C:\\Games\\Folder").string()));
        std::filesystem::remove(prefix.path() / "bin" / "xdg-open.log");
        QVERIFY(shell.openWithShell("https://example.org/mods/"));
        QTRY_VERIFY(path.has("xdg-open"));
        QCOMPARE(path.log("xdg-open").section(u'|', 1, 1),
                 QStringLiteral("https://example.org/mods/"));

        setenv("WINE", "my-wine", 1);
        QCOMPARE(shell.commandFor("C:\\Games\\Go.BAT").front(), std::string("my-wine"));
        QVERIFY(shell.openWithShell("C:\\Games\\Go.BAT"));
        QTRY_VERIFY(path.has("my-wine"));
        unsetenv("WINE");
        unsetenv("WINEPREFIX");
        // A program that is not there: nothing starts, and the open says why.
        setenv("WINE", "no-such-wine-program", 1);
        const Status missing = shell.openWithShell("C:\\Games\\Go.BAT");
        unsetenv("WINE");
        QVERIFY(!missing);
        QCOMPARE(QString::fromStdString(missing.reason()),
                 QStringLiteral("the program 'no-such-wine-program' was not found (set WINE to "
                                "Wine's program, or put wine on PATH)"));
    }
};

QTEST_MAIN(LaunchTest)
#include "LaunchTest.moc"
