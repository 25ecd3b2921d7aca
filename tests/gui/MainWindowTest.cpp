// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its menus, the right-button row rule, closing, and that
// every fixed caption fits its label in the application font.
#include "GuiSupport.h"
#include "ui/Captions.h"
#include "windows/InstalledModsWindow.h"
#include "windows/ModInfoEditor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace pellor;
using namespace pellor::test;

namespace {

// What the window shows of the selected mod.
struct Shown {
    QString selected;
    QString files;
    PanelCaptions captions;
    bool banner = false;
    bool readme = false;
    bool operator==(const Shown& o) const {
        return selected == o.selected && files == o.files &&
               captions.makerValue == o.captions.makerValue &&
               captions.descriptionValue == o.captions.descriptionValue &&
               captions.otherValue == o.captions.otherValue &&
               captions.otherHeadingValue == o.captions.otherHeadingValue &&
               captions.versionValue == o.captions.versionValue && banner == o.banner &&
               readme == o.readme;
    }
};

char* toString(const Shown& s) {
    return QTest::toString(QStringList{s.selected, s.files, s.captions.makerValue,
                                       s.captions.versionValue, s.banner ? "banner" : "no banner",
                                       s.readme ? "readme" : "no readme"}
                               .join(QStringLiteral(" | ")));
}

Shown shown(const MainWindow& w) {
    return {w.selectedModText(), w.modFileCountLabel->text(), w.panelCaptions(), w.bannerLayout(),
            w.modReadmeItem->isEnabled()};
}

// Two mods that differ in every part of the panel: texts, banner, readme.
void writeTwoMods(const MainWindowFixture& f) {
    f.modFile("Alpha", "ModInfo.txt", "Author: Ann\r\nVersion: 1.0\r\nOther: a\r\n");
    f.modFile("Alpha", "Readme.txt");
    f.modFile("Alpha", "odf/a.odf");
    f.modFile("Beta", "ModInfo.txt", "Author: Ben\r\nDescription: b\r\n");
    QImage banner(457, 89, QImage::Format_RGB32);
    banner.fill(Qt::darkBlue);
    QVERIFY(banner.save(QString::fromStdString((f.mod("Beta") / "ModPic.bmp").string()), "BMP"));
}

} // namespace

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
            {"menuManagerUninstallAll", "Uninstall &all mods", ""},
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
            {"menuModAddFromArchive", "&Add mod from archive...", "Ctrl+O"},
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
        MainWindowFixture f;
        MainWindow& w = f.start();
        auto* action = w.findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut().toString(), shortcut);
        QVERIFY(!action->isChecked());
    }

    void window_fixedSizeAndCaptions() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        QCOMPARE(w.windowTitle(), QStringLiteral("Pellor"));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.central->size(), QSize(458, 358));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!w.windowIcon().isNull());
        QCOMPARE(w.refreshButton->geometry(), QRect(0, 324, 253, 33));
        QCOMPARE(w.installButton->geometry(), QRect(256, 324, 101, 33));
        QCOMPARE(w.modList->geometry(), QRect(0, 4, 253, 316));
        QCOMPARE(w.menuBar()->actions().size(), 3);
    }

    // Each fixed caption fits its label: the font is the right size.
    void fixedCaptionsFitTheirLabels() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        for (QLabel* label : {w.statsLabel, w.gameFileCountCaption, w.makerCaption,
                              w.descriptionCaption, w.versionCaption}) {
            const QFontMetrics metrics(label->font());
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->objectName()));
            // The glyphs' ink, descenders included, stays inside the 13 rows.
            QVERIFY2(metrics.tightBoundingRect(label->text()).height() <= 13,
                     qPrintable(label->objectName()));
        }
        const QFontMetrics metrics(w.modFileCountLabel->font());
        QVERIFY(metrics.horizontalAdvance(QStringLiteral(
                    "Number of files in current mod: 10000")) <= w.modFileCountLabel->width());
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("Size of current mod: 999.99 KB")) <=
                w.modSizeLabel->width());
    }

    void rightButton_selectsByRowRuleUntilScrolled() {
        MainWindowFixture f;
        for (int i = 0; i < 40; ++i) {
            f.mod(QStringLiteral("Mod %1").arg(i, 2, 10, QLatin1Char('0')).toStdString());
        }
        f.modFile("Mod 02", "ModInfo.txt", "Author: Third\r\n");
        MainWindow& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const double row = w.modList->height() / 24.0;
        const QPoint third = w.modList->viewport()->mapFrom(
            w.modList, QPoint(20, static_cast<int>(2 * row + row / 2)));
        QTest::mouseClick(w.modList->viewport(), Qt::RightButton, {}, third);
        QCOMPARE(w.selectedModText(), QStringLiteral("Mod 02"));
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("Third"));
        QTRY_VERIFY(w.currentModMenu->isVisible());
        QCOMPARE(w.currentModMenu->defaultAction(), w.installItem);
        w.currentModMenu->hide();
        QVERIFY(w.currentModMenu->defaultAction() == nullptr);

        w.modList->verticalScrollBar()->setValue(5);
        QVERIFY(w.scrollFlag());
        QTest::mouseClick(w.modList->viewport(), Qt::RightButton, {},
                          w.modList->viewport()->mapFrom(w.modList, QPoint(20, int(10 * row))));
        QCOMPARE(w.selectedModText(), QStringLiteral("Mod 02"));
        QTRY_VERIFY(w.currentModMenu->isVisible());
        w.currentModMenu->hide();
    }

    // Before any scroll the right button selects the row drawn under the
    // pointer, at every pixel of the list.
    void rightButton_everyPixelSelectsTheRowDrawnThere() {
        MainWindowFixture f;
        for (int i = 0; i < 30; ++i) {
            f.mod(QStringLiteral("Mod %1").arg(i, 2, 10, QLatin1Char('0')).toStdString());
        }
        MainWindow& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget* viewport = w.modList->viewport();
        for (int y = 0; y < viewport->height(); ++y) {
            const QModelIndex under = w.modList->indexAt(QPoint(20, y));
            QVERIFY(under.isValid());
            QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(20, y));
            w.currentModMenu->hide();
            QVERIFY2(w.selectedModText() == under.data().toString(),
                     qPrintable(QStringLiteral("y %1: %2").arg(y).arg(w.selectedModText())));
            // The row cut off at the bottom scrolls into view when chosen,
            // which is a scroll like any other.
            if (w.scrollFlag()) {
                QCOMPARE(under.row(), 24);
                break;
            }
        }
    }

    // A left click shows the clicked mod exactly as the arrow keys do, and a
    // double-click offers to install the mod the panel shows.
    void leftClick_showsWhatTheKeysShow() {
        MainWindowFixture f;
        writeTwoMods(f);
        MainWindow& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.modList->setFocus();
        QTest::keyClick(w.modList, Qt::Key_Home);
        const Shown alpha = shown(w);
        QTest::keyClick(w.modList, Qt::Key_Down);
        const Shown beta = shown(w);
        QCOMPARE(alpha.selected, QStringLiteral("Alpha"));
        QCOMPARE(beta.selected, QStringLiteral("Beta"));
        QVERIFY(!(alpha == beta));

        clickRow(w.modList, 0);
        QCOMPARE(shown(w), alpha);
        clickRow(w.modList, 1);
        QCOMPARE(shown(w), beta);

        f.prompter.expect({"You have selected the Alpha mod. Do you want to install it?",
                           "Install Alpha mod?", PromptIcon::Question, PromptButtons::YesNo,
                           PromptAnswer::No});
        clickRow(w.modList, 0, true);
        QCOMPARE(shown(w), alpha);
        verifyPrompter(f.prompter);
    }

    // Choosing a mod in the installed mods window selects it in the main list.
    void installedMods_clickSelectsInTheMainList() {
        MainWindowFixture f;
        writeTwoMods(f);
        TempPrefix::makeInstalledBackup(f.mod("Alpha"));
        TempPrefix::makeInstalledBackup(f.mod("Beta"));
        MainWindow& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.modList->setFocus();
        QTest::keyClick(w.modList, Qt::Key_Down);
        const Shown beta = shown(w);
        QCOMPARE(beta.selected, QStringLiteral("Beta"));
        QTest::keyClick(w.modList, Qt::Key_Up);

        w.installedModsItem->trigger();
        InstalledModsWindow* installed = w.installedModsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(installed));
        clickRow(installed->installedModList, 1);
        QCOMPARE(installed->selectedText(), QStringLiteral("Beta"));
        QCOMPARE(shown(w), beta);

        // The main window's Delete is not this window's.
        installed->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), installed);
        QTest::keyClick(installed->installedModList, Qt::Key_Delete);
        verifyPrompter(f.prompter);
        QVERIFY(std::filesystem::exists(f.mod("Beta") / "ModInfo.txt"));
    }

    // With the editor open a click in the main list loads the clicked mod's
    // texts, so that Make writes them back into that same mod; the editor's
    // drop-down chooses with a click as well.
    void editor_followsClicksInBothLists() {
        MainWindowFixture f;
        writeTwoMods(f);
        const std::string alphaInfo = TempPrefix::readFile(f.mod("Alpha") / "ModInfo.txt");
        MainWindow& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.editModInfoItem->trigger();
        ModInfoEditor* e = w.modInfoEditor();
        QVERIFY(QTest::qWaitForWindowExposed(e));

        QTest::mouseClick(e->modChooser, Qt::LeftButton);
        QAbstractItemView* popup = e->modChooser->view();
        QTRY_VERIFY(popup->isVisible());
        // The list ignores the release of the click that opened it for a
        // double-click's time.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        clickRow(popup, popup->model()->index(1, 0));
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(e->modChooser->currentText(), QStringLiteral("Beta"));
        QCOMPARE(w.selectedModText(), QStringLiteral("Beta"));
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("Ben"));

        clickRow(w.modList, 0);
        QCOMPARE(e->authorEdit->text(), QStringLiteral("Ann"));
        clickRow(w.modList, 1);
        QCOMPARE(e->authorEdit->text(), QStringLiteral("Ben"));
        f.prompter.expect({"Are you sure you want to make the ModInfo.txt file of the Beta mod?",
                           "Make file?", PromptIcon::Question, PromptButtons::YesNo,
                           PromptAnswer::Yes});
        QTest::mouseClick(e->makeFileButton, Qt::LeftButton);
        verifyPrompter(f.prompter);
        QVERIFY(TempPrefix::readFile(f.mod("Beta") / "ModInfo.txt").starts_with("Author: Ben\r\n"));
        QCOMPARE(TempPrefix::readFile(f.mod("Alpha") / "ModInfo.txt"), alphaInfo);
    }

    // The menu bar's letters stay in the main window: Alt+M in the editor
    // is its own "&Make", not the main window's "&Mod" menu.
    void menuBarLetters_stayInTheMainWindow() {
        MainWindowFixture f;
        f.mod("Alpha");
        MainWindow& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.editModInfoItem->trigger();
        ModInfoEditor* e = w.modInfoEditor();
        // The editor itself active (a tool window counts as active already
        // while its parent is).
        e->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), e);
        e->authorEdit->setFocus();
        f.prompter.expect({"Please select a mod.", "Pellor", PromptIcon::None, PromptButtons::Ok,
                           PromptAnswer::Ok});
        QTest::keyClick(e->authorEdit, Qt::Key_M, Qt::AltModifier);
        QTRY_VERIFY(f.prompter.done()); // a mnemonic clicks after a short press
        verifyPrompter(f.prompter);
        QVERIFY(!w.modMenu->isVisible());
        QTRY_VERIFY(w.menuBar()->isEnabled());

        w.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QTest::keyClick(&w, Qt::Key_M, Qt::AltModifier);
        QTRY_VERIFY(w.modMenu->isVisible());
        w.modMenu->hide();
    }

    void closingEndsTheProcess() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        w.show();
        w.close();
        QCOMPARE(f.endProcessCalls, 1);
        w.quitItem->trigger();
        QCOMPARE(f.endProcessCalls, 2);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
