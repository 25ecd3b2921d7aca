// The main window: its menus, the right-button row rule, closing, and that
// every fixed caption fits its label in the application font.
#include "GuiSupport.h"
#include "app/modMisc.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace pellor;
using namespace pellor::test;

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    void menus_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        const char* rows[][3] = {
            {"modChangeA2Directory", "C&hange A2 Directory", "Ctrl+H"},
            {"menuManagerCheckInstalledMods", "Check currently installed mo&ds", "Ctrl+D"},
            {"menuManagerLaunchA2", "&Armada II", "Ctrl+A"},
            {"menuManagarLaunchA2Dir", "A&rmada II Directory", ""},
            {"menuManagerLaunchPellorDir", "&Pellor Directory", ""},
            {"menuManagerLaunchAU", "Armada &Universe", ""},
            {"menuManagerLaunchAFC", "Armada &Fleet Command", ""},
            {"menuManagerLaunchModCentral", "Mod&Central", ""},
            {"menuQuit", "&Quit", ""},
            {"menuModCompatablility", "&Check Compatability", "Ctrl+C"},
            {"menuModEdit", "&Edit ModInfo.txt file", "Ctrl+E"},
            {"menuModAnalyzeMod", "Analy&ze Mod Files", "Ctrl+Z"},
            {"menuModInstall", "&Install Mod", "Ctrl+I"},
            {"menuModRefreshModList", "&Refresh Mod List", "Ctrl+R"},
            {"menuModUninstall", "&Uninstall Mod", "Ctrl+U"},
            {"menuModCurrentModViewReadme", "Vie&w mod's readme", "Ctrl+W"},
            {"menuModCurrentModRemoveMod", "Rem&ove mod", "Del"},
            {"menuModMakeNewFolder", "&Make new mod folder", "Ctrl+M"},
            {"menuHelpAbout", "&About", "F1"},
            {"menuHelpViewReadme", "&View Readme", "Ctrl+V"},
            {"menuHelpChanges", "Changes from &last release", "Ctrl+L"},
        };
        for (const auto& r : rows) {
            QTest::newRow(r[0]) << r[0] << r[1] << r[2];
        }
    }
    void menus() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        SelectorFixture f;
        frmSelector& w = f.start();
        auto* action = w.findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut().toString(), shortcut);
        QVERIFY(!action->isChecked());
    }

    void window_fixedSizeAndCaptions() {
        SelectorFixture f;
        frmSelector& w = f.start();
        QCOMPARE(w.windowTitle(), QStringLiteral("Pellor"));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.central->size(), QSize(458, 358));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!w.windowIcon().isNull());
        QCOMPARE(w.cmdRefresh->geometry(), QRect(0, 324, 253, 33));
        QCOMPARE(w.cmdInstallMod->geometry(), QRect(256, 324, 101, 33));
        QCOMPARE(w.lstMods->geometry(), QRect(0, 4, 253, 316));
        QCOMPARE(w.menuBar()->actions().size(), 3);
    }

    // Each fixed caption fits its label: the font is the right size.
    void fixedCaptionsFitTheirLabels() {
        SelectorFixture f;
        frmSelector& w = f.start();
        for (QLabel* label :
             {w.lblStats, w.lblA2NumOfFile, w.lblModMaker, w.lblModDescription, w.lblModVersion}) {
            const QFontMetrics metrics(label->font());
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->objectName()));
            // The glyphs' ink, descenders included, stays inside the 13 rows.
            QVERIFY2(metrics.tightBoundingRect(label->text()).height() <= 13,
                     qPrintable(label->objectName()));
        }
        const QFontMetrics metrics(w.lblModNumOfFiles->font());
        QVERIFY(metrics.horizontalAdvance(QStringLiteral(
                    "Number of files in current mod: 10000")) <= w.lblModNumOfFiles->width());
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("Size of current mod: 999.99 KB")) <=
                w.lblModSize->width());
    }

    void rightButton_selectsByRowRuleUntilScrolled() {
        SelectorFixture f;
        for (int i = 0; i < 40; ++i) {
            f.mod(QStringLiteral("Mod %1").arg(i, 2, 10, QLatin1Char('0')).toStdString());
        }
        f.modFile("Mod 02", "ModInfo.txt", "Author: Third\r\n");
        frmSelector& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const double row = w.lstMods->height() / 24.0;
        const QPoint third = w.lstMods->viewport()->mapFrom(
            w.lstMods, QPoint(20, static_cast<int>(2 * row + row / 2)));
        QTest::mouseClick(w.lstMods->viewport(), Qt::RightButton, {}, third);
        QCOMPARE(w.selectedModText(), QStringLiteral("Mod 02"));
        QCOMPARE(captionOf(w.lblModsMaker), QStringLiteral("Third"));
        QTRY_VERIFY(w.menuModCurrentMod->isVisible());
        QCOMPARE(w.menuModCurrentMod->defaultAction(), w.menuModInstall);
        w.menuModCurrentMod->hide();
        QVERIFY(w.menuModCurrentMod->defaultAction() == nullptr);

        w.lstMods->verticalScrollBar()->setValue(5);
        QVERIFY(w.scrollFlag());
        QTest::mouseClick(w.lstMods->viewport(), Qt::RightButton, {},
                          w.lstMods->viewport()->mapFrom(w.lstMods, QPoint(20, int(10 * row))));
        QCOMPARE(w.selectedModText(), QStringLiteral("Mod 02"));
        QTRY_VERIFY(w.menuModCurrentMod->isVisible());
        w.menuModCurrentMod->hide();
    }

    void closingEndsTheProcess() {
        SelectorFixture f;
        frmSelector& w = f.start();
        w.show();
        w.close();
        QCOMPARE(f.endProcessCalls, 1);
        w.menuQuit->trigger();
        QCOMPARE(f.endProcessCalls, 2);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
