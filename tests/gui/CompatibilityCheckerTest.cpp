// SPDX-License-Identifier: GPL-3.0-or-later
// The compatibility checker: its lists, the selection messages, the result,
// the progress mode and the error path.
#include "windows/CompatibilityChecker.h"

#include "GuiSupport.h"
#include "support/NobodyAccess.h"
#include "support/TempPrefix.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace pellor;
using namespace pellor::test;

namespace {

const QString Game = QStringLiteral("(Armada II Directory)");

CompatibilityChecker* openChecker(MainWindow& w) {
    w.compatibilityItem->trigger();
    return w.compatibilityChecker();
}

void select(ModListView* list, const QString& text) {
    const int row = static_cast<int>(list->rowTexts().indexOf(text));
    QVERIFY2(row >= 0, qPrintable(text));
    list->setCurrentRow(row);
}

// Runs a check of the two sides and waits for resultsTimer to finish it.
QString check(CompatibilityChecker* c, const QString& first, const QString& second) {
    select(c->firstModList, first);
    select(c->secondModList, second);
    QTest::mouseClick(c->checkButton, Qt::LeftButton);
    if (!QTest::qWaitFor([c] { return c->conflictList->isReadOnly(); })) {
        return QStringLiteral("(check did not finish)");
    }
    return c->resultText();
}

} // namespace

class CompatibilityCheckerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    // Every mod of the program directory's mods folder, once capped at
    // 1,000 entries; the main list's selection is preselected on the left.
    void load_listsTheGameAndEveryMod() {
        MainWindowFixture f;
        for (int i = 0; i < 1001; ++i) {
            f.mod("Mod " + std::to_string(1000 + i));
        }
        TempPrefix::writeFile(f.prefix.modsHost() / "loose.txt", "");
        MainWindow& w = f.start();
        QVERIFY(w.selectMod(QStringLiteral("Mod 1500")));
        CompatibilityChecker* c = openChecker(w);
        QVERIFY(c);
        QVERIFY(w.compatibilityItem->isChecked());
        QCOMPARE(c->windowTitle(), QStringLiteral("Check Compatability"));
        QCOMPARE(c->size(), QSize(574, 277));
        for (ModListView* list : {c->firstModList, c->secondModList}) {
            QCOMPARE(list->count(), 1002);
            QCOMPARE(list->rowText(0), Game);
            QCOMPARE(list->rowText(1001), QStringLiteral("Mod 2000"));
        }
        QCOMPARE(c->firstModList->rowText(c->firstModList->currentRow()),
                 QStringLiteral("Mod 1500"));
        QVERIFY(c->secondModList->selectionModel()->selectedIndexes().isEmpty());

        w.compatibilityItem->trigger();
        QCOMPARE(w.findChildren<CompatibilityChecker*>().size(), 1);
        c->close();
        QVERIFY(!w.compatibilityItem->isChecked());
    }

    void selectionMessages_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("none") << ""
                              << ""
                              << "Please select two mods."
                              << "Select two mods";
        QTest::newRow("same") << "Alpha"
                              << "Alpha"
                              << "Please select two different mods."
                              << "Same mod";
        QTest::newRow("first") << ""
                               << "Alpha"
                               << "Please select a mod in the first box."
                               << "Select a mod";
        QTest::newRow("second") << "Alpha"
                                << ""
                                << "Please select a mod in the second box."
                                << "Select a mod";
    }
    void selectionMessages() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, text);
        QFETCH(QString, title);
        MainWindowFixture f;
        f.mod("Alpha");
        MainWindow& w = f.start();
        w.session().clearSelection(); // nothing selected in the main list
        CompatibilityChecker* c = openChecker(w);
        if (!first.isEmpty()) {
            select(c->firstModList, first);
        }
        if (!second.isEmpty()) {
            select(c->secondModList, second);
        }
        f.prompter.expect({text, title, PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok});
        // Enter in a list checks as the button does.
        QTest::keyClick(c->secondModList, Qt::Key_Return);
        verifyPrompter(f.prompter);
        QCOMPARE(c->modsCaption->text(), QStringLiteral("Mods:"));
        QVERIFY(!c->resultsTimer->isActive());
    }

    void results_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("result");
        QTest::newRow("shared ship")
            << QStringList{"odf/ships/fdestroy.odf", "odf/ships/a.odf"}
            << QStringList{"odf/ships/fdestroy.odf", "odf/b.odf"} << "odf\\ships\\fdestroy.odf";
        QTest::newRow("nothing shared")
            << QStringList{"odf/ships/a.odf"} << QStringList{"odf/ships/b.odf"}
            << "(Mods are compatable)";
        QTest::newRow("own files only")
            << QStringList{"ModInfo.txt", "ModPic.bmp", "x.txt"}
            << QStringList{"ModInfo.txt", "ModPic.bmp", "y.txt"} << "(Mods are compatable)";
        QTest::newRow("letter case differs")
            << QStringList{"odf/ships/A.odf"} << QStringList{"odf/ships/a.odf"}
            << "odf\\ships\\A.odf";
        QTest::newRow("folder in two spellings")
            << QStringList{"odf/ships/x.odf", "Odf/ships/y.odf"} << QStringList{"odf/ships/y.odf"}
            << "odf\\ships\\y.odf";
        QTest::newRow("several, first side's order")
            << QStringList{"sounds/a.wav", "odf/ships/b.odf", "root.txt", "odf/a.odf"}
            << QStringList{"root.txt", "odf/a.odf", "sounds/a.wav", "odf/ships/b.odf"}
            << "odf\\a.odf\r\nodf\\ships\\b.odf\r\nsounds\\a.wav\r\nroot.txt";
    }
    void results() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, result);
        MainWindowFixture f;
        for (const QString& file : first) {
            f.modFile("Alpha", file.toStdString());
        }
        for (const QString& file : second) {
            f.modFile("Beta", file.toStdString());
        }
        MainWindow& w = f.start();
        CompatibilityChecker* c = openChecker(w);
        QCOMPARE(check(c, QStringLiteral("Alpha"), QStringLiteral("Beta")), result);
        QVERIFY(c->conflictList->isReadOnly());
        QCOMPARE(c->conflictList->textCursor().position(), 0);
        QCOMPARE(c->modsCaption->text(), QStringLiteral("Mods: Alpha and"));
        QCOMPARE(c->checkedModsLabel->text(), QStringLiteral("           Beta"));
        QVERIFY(c->checkButton->isEnabled());
        QVERIFY(c->progressBar->isHidden());
    }

    // The mod's files that would overwrite game files; the next check makes
    // the box editable again and replaces its text.
    void gameSide() {
        MainWindowFixture f;
        f.gameFile("odf/ships/fdestroy.odf");
        f.gameFile("Armada2.exe");
        f.modFile("Alpha", "odf/ships/fdestroy.odf");
        f.modFile("Alpha", "odf/ships/new.odf");
        f.modFile("Beta", "odf/ships/other.odf");
        MainWindow& w = f.start();
        CompatibilityChecker* c = openChecker(w);
        QCOMPARE(check(c, QStringLiteral("Alpha"), Game),
                 QStringLiteral("odf\\ships\\fdestroy.odf"));
        QCOMPARE(check(c, Game, QStringLiteral("Beta")), QStringLiteral("(Mods are compatable)"));
        QCOMPARE(c->modsCaption->text(), QStringLiteral("Mods: (Armada II Directory) and"));
    }

    // Mods chosen with the mouse are checked as those chosen with the keys:
    // a click in each list and Check, or a double-click in the second.
    void mouseAndKeys_checkTheSameMods() {
        MainWindowFixture f;
        f.modFile("Alpha", "odf/ships/a.odf");
        f.modFile("Beta", "odf/ships/a.odf");
        f.modFile("Gamma", "odf/ships/g.odf");
        MainWindow& w = f.start();
        w.session().clearSelection();
        CompatibilityChecker* c = openChecker(w);
        c->show();
        QVERIFY(QTest::qWaitForWindowExposed(c));
        const auto finished = [c] {
            return QTest::qWaitFor([c] { return c->conflictList->isReadOnly(); });
        };
        const auto outcome = [c] {
            return QStringList{c->modsCaption->text(), c->checkedModsLabel->text(),
                               c->resultText()};
        };

        clickRow(c->firstModList, 1);
        clickRow(c->secondModList, 2);
        QTest::mouseClick(c->checkButton, Qt::LeftButton);
        QVERIFY(finished());
        const QStringList clicked = outcome();
        QCOMPARE(clicked, (QStringList{"Mods: Alpha and", "           Beta", "odf\\ships\\a.odf"}));
        clickRow(c->secondModList, 3, true);
        QVERIFY(finished());
        const QStringList doubleClicked = outcome();
        QCOMPARE(doubleClicked.at(2), QStringLiteral("(Mods are compatable)"));

        c->secondModList->setFocus();
        QTest::keyClick(c->secondModList, Qt::Key_Up);
        QTest::keyClick(c->secondModList, Qt::Key_Return);
        QVERIFY(finished());
        QCOMPARE(outcome(), clicked);
        QTest::keyClick(c->secondModList, Qt::Key_Down);
        QTest::keyClick(c->secondModList, Qt::Key_Return);
        QVERIFY(finished());
        QCOMPARE(outcome(), doubleClicked);
        verifyPrompter(f.prompter);
    }

    // 151 files on the first side: the bar shows below shorter, disabled
    // lists while the comparison runs; afterwards all is as it was.
    void progressMode_above150Files() {
        MainWindowFixture f;
        for (int i = 0; i < 151; ++i) {
            f.modFile("Alpha", "Textures/t" + std::to_string(i) + ".tga");
        }
        f.modFile("Beta", "Textures/t7.tga");
        MainWindow& w = f.start();
        CompatibilityChecker* c = openChecker(w);
        struct Seen {
            int height1, height2;
            bool listsEnabled, barVisible;
        };
        std::vector<Seen> seen;
        QObject::connect(c->progressBar, &QProgressBar::valueChanged, c, [&] {
            seen.push_back({c->firstModList->height(), c->secondModList->height(),
                            c->firstModList->isEnabled(), c->progressBar->isVisible()});
        });
        QCOMPARE(check(c, QStringLiteral("Alpha"), QStringLiteral("Beta")),
                 QStringLiteral("Textures\\t7.tga"));
        QVERIFY(!seen.empty());
        for (const Seen& s : seen) {
            QCOMPARE(s.height1, 212 - 17);
            QCOMPARE(s.height2, 212 - 17);
            QVERIFY(!s.listsEnabled);
            QVERIFY(s.barVisible);
        }
        QCOMPARE(c->progressBar->value(), 100);
        QCOMPARE(c->firstModList->height(), 212);
        QCOMPARE(c->secondModList->height(), 212);
        QVERIFY(c->firstModList->isEnabled() && c->secondModList->isEnabled());
        QVERIFY(c->progressBar->isHidden());
        QVERIFY(c->updatesEnabled());

        // 150 files: no progress mode.
        std::filesystem::remove(f.mod("Alpha") / "Textures" / "t0.tga");
        seen.clear();
        QCOMPARE(check(c, QStringLiteral("Alpha"), QStringLiteral("Beta")),
                 QStringLiteral("Textures\\t7.tga"));
        QVERIFY(seen.empty() || !seen.front().barVisible);
    }

    // A folder that cannot be read ends the check with its reason; the
    // controls come back and the box keeps its text, editable.
    void unreadableFolder_takesTheErrorPath() {
        if (!NobodyAccess::available()) {
            QSKIP("needs root to act as an unprivileged user");
        }
        MainWindowFixture f;
        NobodyAccess::openToOthers(f.prefix.path());
        for (int i = 0; i < 160; ++i) {
            f.modFile("Alpha", "Textures/t" + std::to_string(i) + ".tga");
        }
        f.modFile("Beta", "odf/ships/a.odf");
        std::filesystem::permissions(f.mod("Beta") / "odf" / "ships", std::filesystem::perms::none);
        MainWindow& w = f.start();
        CompatibilityChecker* c = openChecker(w);
        select(c->firstModList, QStringLiteral("Alpha"));
        select(c->secondModList, QStringLiteral("Beta"));
        f.prompter.expect(
            {QStringLiteral(
                 "Error: Permission denied: C:\\Program Files\\Activision\\Pellor\\mods\\"
                 "Beta\\odf\\ships\\."),
             QStringLiteral("Error!"), PromptIcon::Error, PromptButtons::Ok, PromptAnswer::Ok});
        {
            NobodyAccess nobody;
            QTest::mouseClick(c->checkButton, Qt::LeftButton);
        }
        verifyPrompter(f.prompter);
        QVERIFY(c->checkButton->isEnabled());
        QVERIFY(c->firstModList->isEnabled() && c->secondModList->isEnabled());
        QCOMPARE(c->firstModList->height(), 212);
        QCOMPARE(c->secondModList->height(), 212);
        QVERIFY(c->progressBar->isHidden());
        QVERIFY(!c->conflictList->isReadOnly());
        QVERIFY(!c->resultsTimer->isActive());
        QVERIFY(c->updatesEnabled());
    }
};

QTEST_MAIN(CompatibilityCheckerTest)
#include "CompatibilityCheckerTest.moc"
