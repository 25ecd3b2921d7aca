// SPDX-License-Identifier: GPL-3.0-or-later
// The mod list scan: its three switches, the re-selection, the installed list.
#include "GuiSupport.h"
#include "ui/Captions.h"
#include "windows/InstalledModsWindow.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace pellor;
using namespace pellor::test;

namespace {

// Samples the window while the scan lists the mods and when it repaints
// for the count.
class ScanProbe : public QObject {
public:
    explicit ScanProbe(MainWindow& w) : m_w(w) {
        connect(&w.session().mods(), &QAbstractItemModel::modelAboutToBeReset, this,
                &ScanProbe::modListed);
        w.refreshButton->installEventFilter(this);
    }
    void modListed() {
        listingCaption = m_w.refreshButton->text();
        listingBarVisible = m_w.progressBar->isVisible();
    }
    QString countingCaption;
    int countingListHeight = 0;
    bool countingBarVisible = false;
    QString listingCaption;
    bool listingBarVisible = true;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The repaint for the count is the one that shows its caption.
        if (event->type() == QEvent::Paint && countingCaption.isEmpty() &&
            m_w.refreshButton->text() != QStringLiteral("&Refresh Mod List")) {
            countingCaption = m_w.refreshButton->text();
            countingListHeight = m_w.modList->height();
            countingBarVisible = m_w.progressBar->isVisible();
        }
        return false;
    }

private:
    MainWindow& m_w;
};

} // namespace

class ScanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    void refreshButton_showsProgressAndCaptions() {
        MainWindowFixture f;
        for (int i = 0; i < 30; ++i) {
            f.gameFile("sounds/s" + std::to_string(i) + ".wav");
        }
        f.mod("Alpha");
        MainWindow& w = f.start();
        w.gameFileCountLabel->setText(QStringLiteral("old"));
        ScanProbe probe(w);
        QTest::mouseClick(w.refreshButton, Qt::LeftButton);
        QCOMPARE(probe.countingCaption, QStringLiteral("Counting files"));
        QCOMPARE(probe.countingListHeight, 316 - 19);
        QVERIFY(probe.countingBarVisible);
        QCOMPARE(probe.listingCaption, QStringLiteral("Refresing mod list"));
        QVERIFY(!probe.listingBarVisible);
        QCOMPARE(w.refreshButton->text(), QStringLiteral("&Refresh Mod List"));
        QCOMPARE(w.gameFileCountLabel->text(), QStringLiteral("30"));
        QCOMPARE(w.gameFileCount(), 30);
        QCOMPARE(w.modList->height(), 316);
        QVERIFY(w.progressBar->isHidden());
        QVERIFY(w.refreshButton->isEnabled() && w.modList->isEnabled() &&
                w.refreshItem->isEnabled());
    }

    void silentScan_changesOnlyTheLists() {
        MainWindowFixture f;
        f.gameFile("Armada2.exe");
        MainWindow& w = f.start();
        f.mod("Later");
        w.gameFileCountLabel->setText(QStringLiteral("old"));
        w.refreshButton->setEnabled(false);
        ScanProbe probe(w);
        w.rescanModLibrary(RescanOptions::listOnly());
        QVERIFY(probe.countingCaption.isEmpty()); // no repaint for a count
        QCOMPARE(probe.listingCaption, QStringLiteral("&Refresh Mod List"));
        QCOMPARE(w.gameFileCountLabel->text(), QStringLiteral("old"));
        QVERIFY(!w.refreshButton->isEnabled());
        QCOMPARE(w.modNames(), QStringList{QStringLiteral("Later")});
        // Counting without showing: the count is made, the label kept.
        w.rescanModLibrary(RescanOptions::quiet());
        QCOMPARE(w.gameFileCount(), 1);
        QCOMPARE(w.gameFileCountLabel->text(), QStringLiteral("old"));
    }

    void reselectsByExactName() {
        MainWindowFixture f;
        f.mod("Alpha");
        f.modFile("Beta", "ModInfo.txt", "Author: Bea\r\n");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Beta")));
        setMnemonicCaption(w.makerValue, QStringLiteral("stale"));
        w.rescanModLibrary({});
        QCOMPARE(w.selectedModText(), QStringLiteral("Beta"));
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("Bea")); // the selection refilled it

        std::filesystem::rename(f.mod("Beta"), f.prefix.modsHost() / "BETA");
        w.rescanModLibrary({});
        QCOMPARE(w.modNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("BETA")}));
        QCOMPARE(w.selectedModText(), QString());
    }

    void hiddenModsAndLooseFilesAreNotMods() {
        MainWindowFixture f;
        f.mod("Seen");
        TempPrefix::setHidden(f.mod("Unseen"));
        TempPrefix::writeFile(f.prefix.modsHost() / "notes.txt", "x");
        MainWindow& w = f.start();
        QCOMPARE(w.modNames(), QStringList{QStringLiteral("Seen")});
    }

    void installedList_followsEveryScan() {
        MainWindowFixture f;
        TempPrefix::makeInstalledBackup(f.mod("Alpha"));
        std::filesystem::rename(TempPrefix::makeInstalledBackup(f.mod("Beta")),
                                f.mod("Beta") / "backup");
        std::filesystem::create_directories(f.mod("Gamma") / "Backup"); // came with the mod
        MainWindow& w = f.start();
        w.installedModsItem->trigger();
        InstalledModsWindow* installed = w.installedModsWindow();
        QVERIFY(installed && installed->isVisible());
        auto items = [&] {
            const ModListView* list = installed->installedModList;
            return list->showsEmptyText() ? QStringList{list->emptyText()} : list->rowTexts();
        };
        QCOMPARE(items(), QStringList{QStringLiteral("Alpha")});

        TempPrefix::makeInstalledBackup(f.mod("Gamma"));
        w.rescanModLibrary(RescanOptions::listOnly());
        QCOMPARE(items(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma")}));

        std::filesystem::remove_all(f.mod("Alpha") / "Backup");
        std::filesystem::remove_all(f.mod("Gamma") / "Backup");
        w.rescanModLibrary(RescanOptions::listOnly());
        QCOMPARE(items(), QStringList{QStringLiteral("(No mods found.)")});
    }

    void installedWindow_menuClickAndClose() {
        MainWindowFixture f;
        TempPrefix::makeInstalledBackup(f.mod("Alpha"));
        f.modFile("Beta", "ModInfo.txt", "Author: Bea\r\n");
        TempPrefix::makeInstalledBackup(f.mod("Beta"));
        MainWindow& w = f.start();
        w.show();
        w.installedModsItem->trigger();
        InstalledModsWindow* installed = w.installedModsWindow();
        QVERIFY(installed->isVisible());
        QVERIFY(w.installedModsItem->isChecked());
        QCOMPARE(installed->windowTitle(), QStringLiteral("Installed Mods"));
        QCOMPARE(installed->size(), QSize(253, 228));
        // It follows the main list's selection.
        QCOMPARE(installed->selectedText(), QStringLiteral("Alpha"));

        // Choosing a name selects it in the main list, which shows it.
        installed->installedModList->setCurrentRow(1);
        QCOMPARE(w.selectedModText(), QStringLiteral("Beta"));
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("Bea"));
        // A scan while it is open selects the main list's mod in it.
        w.rescanModLibrary({});
        QCOMPARE(installed->selectedText(), QStringLiteral("Beta"));

        // Chosen again while open: the same window.
        w.installedModsItem->trigger();
        QCOMPARE(w.installedModsWindow(), installed);
        QVERIFY(w.installedModsItem->isChecked());

        installed->close();
        QVERIFY(!w.installedModsItem->isChecked());
        QTRY_VERIFY(w.installedModsWindow() == nullptr);
        // A scan does not bring it back: it is made when it is asked for.
        w.rescanModLibrary(RescanOptions::listOnly());
        QVERIFY(w.installedModsWindow() == nullptr);
    }
};

QTEST_MAIN(ScanTest)
#include "ScanTest.moc"
