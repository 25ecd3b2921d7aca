// SPDX-License-Identifier: GPL-3.0-or-later
// The change-directory dialog: its acceptance rules and its folder list.
#include "windows/GameDirectoryDialog.h"

#include "GuiSupport.h"
#include "windows/DirListBox.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pellor;
using namespace pellor::test;

class GameDirectoryDialogTest : public QObject {
    Q_OBJECT

    static QString game() { return QString::fromLatin1(TempPrefix::GameDirectory.data()); }

    static GameDirectoryDialog& open(MainWindow& w) {
        w.changeGameDirectoryItem->trigger();
        return *w.gameDirectoryDialog();
    }

private slots:
    void initTestCase() { prepareApplication(); }

    void loadsTheCurrentDirectory() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        GameDirectoryDialog& d = open(w);
        QVERIFY(w.changeGameDirectoryItem->isChecked());
        QCOMPARE(d.windowTitle(), QStringLiteral("Change A2 Directory"));
        QCOMPARE(d.size(), QSize(354, 295));
        QVERIFY(d.infoLabel->text().startsWith(
            QStringLiteral("Info: This is the directory that the mod(s) will be installed to. "
                           "C:\\Program Files\\Activision\\Star Trek Armada II is the default")));
        QCOMPARE(d.currentDirectoryLabel->text(), game());
        QCOMPARE(d.directoryEdit->selectedText(), game());
        QCOMPARE(QString::fromStdString(d.dirListBox->path()), game());
        QVERIFY(!d.applyButton->isEnabled());
        QVERIFY(!d.isModal());
        // The Manager menu has the prefix chooser beside this item.
        QVERIFY(d.choosePrefixButton == nullptr);
    }

    void acceptanceRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // the game directory afterwards
        QTest::addColumn<int>("beeps");
        QTest::addColumn<bool>("applyAfter");
        QTest::addColumn<bool>("asked"); // whether to use it without the game (answered Yes)
        const QString other = QStringLiteral("C:\\Games\\Other A2");
        QTest::newRow("trailing backslash") << other + "\\" << other << 0 << false << false;
        QTest::newRow("last folder in other case")
            << QStringLiteral("C:\\Games\\other a2") << game() << 0 << true << false;
        QTest::newRow("earlier folder in other case")
            << QStringLiteral("c:\\GAMES\\Other A2") << QStringLiteral("c:\\GAMES\\Other A2") << 0
            << true << false;
        QTest::newRow("drive root") << QStringLiteral("C:\\") << game() << 1 << true << false;
        QTest::newRow("empty") << QString() << game() << 1 << true << false;
        QTest::newRow("no backslash") << QStringLiteral("Games") << game() << 1 << true << false;
        QTest::newRow("missing folder")
            << QStringLiteral("C:\\Games\\Nowhere") << game() << 0 << true << false;
        QTest::newRow("existing file")
            << QStringLiteral("C:\\Games\\Readme.txt") << QStringLiteral("C:\\Games\\Readme.txt")
            << 0 << false << true;
        QTest::newRow("same as current") << game() << game() << 0 << true << false;
    }
    void acceptanceRules() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(int, beeps);
        QFETCH(bool, applyAfter);
        QFETCH(bool, asked);
        MainWindowFixture f;
        TempPrefix::writeFile(f.prefix.host("C:\\Games\\Other A2\\Armada2.exe"), "MZ");
        TempPrefix::writeFile(f.prefix.host("C:\\Games\\Readme.txt"), "r");
        if (asked) {
            ScriptedPrompter::Box box{
                text + QStringLiteral(" does not hold Armada2.exe. Use it anyway?"),
                QStringLiteral("Pellor"), PromptIcon::Question, PromptButtons::YesNoDefaultNo,
                PromptAnswer::Yes};
            f.prompter.expect(box);
        }
        MainWindow& w = f.start();
        GameDirectoryDialog& d = open(w);
        d.directoryEdit->setText(QStringLiteral("typing"));
        d.directoryEdit->setText(text);
        QVERIFY(d.applyButton->isEnabled());
        QTest::mouseClick(d.applyButton, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(w.gameDirectory()), expected);
        QCOMPARE(d.currentDirectoryLabel->text(), expected);
        QCOMPARE(f.prompter.beeps, beeps);
        // Accepted: Apply goes grey, unless the folder list then spells the
        // path as stored, which puts that text into the box.
        QCOMPARE(d.applyButton->isEnabled(), applyAfter);
        verifyPrompter(f.prompter);
    }

    // A folder without Armada2.exe (C:\windows) is the game only when the
    // player says Yes to the question, whose default is No; No leaves the
    // dialog up with the text as typed. The question names the folder by
    // its Windows text, also when a host path was typed.
    void folderWithoutTheGame_isUsedOnlyWhenThePlayerSaysSo_data() {
        QTest::addColumn<bool>("hostPath");
        QTest::addColumn<bool>("ok"); // OK, else Apply
        QTest::addColumn<bool>("yes");
        QTest::newRow("OK, No") << false << true << false;
        QTest::newRow("OK, Yes") << false << true << true;
        QTest::newRow("Apply, No") << false << false << false;
        QTest::newRow("Apply, Yes") << false << false << true;
        QTest::newRow("host path, OK, No") << true << true << false;
    }
    void folderWithoutTheGame_isUsedOnlyWhenThePlayerSaysSo() {
        QFETCH(bool, hostPath);
        QFETCH(bool, ok);
        QFETCH(bool, yes);
        MainWindowFixture f;
        const QString windows = QStringLiteral("C:\\windows");
        std::filesystem::create_directories(f.prefix.host("C:\\windows\\system32"));
        const QString typed =
            hostPath ? QString::fromStdString(f.prefix.host("C:\\windows").string()) : windows;
        ScriptedPrompter::Box box{
            windows + QStringLiteral(" does not hold Armada2.exe. Use it anyway?"),
            QStringLiteral("Pellor"), PromptIcon::Question, PromptButtons::YesNoDefaultNo,
            yes ? PromptAnswer::Yes : PromptAnswer::No};
        f.prompter.expect(box);
        MainWindow& w = f.start();
        GameDirectoryDialog& d = open(w);
        d.directoryEdit->clear();
        QTest::keyClicks(d.directoryEdit, typed);
        QTest::mouseClick(ok ? d.okButton : d.applyButton, Qt::LeftButton);
        verifyPrompter(f.prompter);
        if (yes) {
            QCOMPARE(QString::fromStdString(w.gameDirectory()), typed);
            QCOMPARE(d.currentDirectoryLabel->text(), typed);
            if (ok) {
                QTRY_VERIFY(w.gameDirectoryDialog() == nullptr);
            }
        } else {
            QCOMPARE(QString::fromStdString(w.gameDirectory()), game());
            QVERIFY(d.isVisible());
            QCOMPARE(d.currentDirectoryLabel->text(), game());
            QCOMPARE(d.directoryEdit->text(), typed);
            QVERIFY(w.changeGameDirectoryItem->isChecked());
        }
    }

    void hostPathIsAccepted() {
        MainWindowFixture f;
        const auto folder = f.prefix.path() / "elsewhere" / "Armada";
        TempPrefix::writeFile(folder / "armada2.exe", "MZ");
        MainWindow& w = f.start();
        GameDirectoryDialog& d = open(w);
        d.directoryEdit->setText(QString::fromStdString(folder.string()));
        QTest::mouseClick(d.okButton, Qt::LeftButton);
        QCOMPARE(w.gameDirectory(), folder.string());
        QTRY_VERIFY(w.gameDirectoryDialog() == nullptr);
        QVERIFY(!w.changeGameDirectoryItem->isChecked());
    }

    void folderList_showsTheTreeAndMovesOnDoubleClick() {
        MainWindowFixture f;
        std::filesystem::create_directories(f.prefix.gameHost() / "odf");
        std::filesystem::create_directories(f.prefix.gameHost() / "Sounds");
        MainWindow& w = f.start();
        GameDirectoryDialog& d = open(w);
        DirListBox& list = *d.dirListBox;
        QCOMPARE(list.count(), 6);
        QCOMPARE(QString::fromStdString(list.rowPath(0)), QStringLiteral("C:\\"));
        QCOMPARE(QString::fromStdString(list.rowPath(1)), QStringLiteral("C:\\Program Files"));
        QCOMPARE(QString::fromStdString(list.rowPath(3)), game());
        QCOMPARE(QString::fromStdString(list.rowPath(4)), game() + "\\odf");
        QCOMPARE(QString::fromStdString(list.rowPath(5)), game() + "\\Sounds");

        list.scrollToItem(list.item(5));
        const QRect row = list.visualItemRect(list.item(5));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(d.directoryEdit->text(), game() + "\\Sounds");
        QVERIFY(d.applyButton->isEnabled());
        QCOMPARE(list.count(), 5); // root, three levels, Sounds itself
    }

    void cancelAndCloseFromTheMenu() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        GameDirectoryDialog& d = open(w);
        QTest::mouseClick(d.cancelButton, Qt::LeftButton);
        QTRY_VERIFY(w.gameDirectoryDialog() == nullptr);
        QVERIFY(!w.changeGameDirectoryItem->isChecked());
        QCOMPARE(f.prompter.beeps, 0);
        GameDirectoryDialog& again = open(w);
        QVERIFY(again.close());
        QVERIFY(!w.changeGameDirectoryItem->isChecked());
    }
};

QTEST_MAIN(GameDirectoryDialogTest)
#include "GameDirectoryDialogTest.moc"
