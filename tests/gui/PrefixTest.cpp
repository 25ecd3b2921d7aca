// SPDX-License-Identifier: GPL-3.0-or-later
// The Wine prefix Pellor works on: the chooser of the Manager menu on real
// prefixes, the reload it starts, its place before the change-directory
// dialog at start-up, and the program's own choice at its start.
#include "GuiSupport.h"
#include "core/GameLocation.h"
#include "core/ModLibrary.h"
#include "support/RunProcess.h"
#include "ui/ModRows.h"
#include "ui/Strings.h"
#include "windows/GameDirectoryDialog.h"
#include "windows/InstalledModsWindow.h"
#include "windows/PrefixChooser.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>

using namespace pellor;
using namespace pellor::test;

namespace {

constexpr std::string_view OtherGameDirectory = "C:\\Games\\Armada II";
constexpr const char* LutrisWine = "/opt/wine-ge/bin/wine";

// A second prefix holding the game at OtherGameDirectory with three files
// in its known folders, and the mods Beta and Gamma.
void fillOtherPrefix(const TempPrefix& other) {
    other.setInstallPath(OtherGameDirectory);
    for (const char* file : {"odf/ships/s1.odf", "odf/ships/s2.odf", "Armada2.exe"}) {
        TempPrefix::writeFile(other.host(OtherGameDirectory) / file, "x");
    }
    for (const char* mod : {"Beta", "Gamma"}) {
        std::filesystem::create_directories(other.modsHost() / mod);
    }
}

QString text(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Runs the script on every modal window that comes up, once each, while the
// object lives.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(std::function<void(QWidget&)> script) : m_script(std::move(script)) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && !m_seen.contains(modal)) {
                m_seen << modal;
                m_script(*modal);
            }
        });
        timer->start(10);
    }

private:
    std::function<void(QWidget&)> m_script;
    QList<QPointer<QWidget>> m_seen;
};

} // namespace

class PrefixTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    // Whichever way the player picks the row, everything comes from the
    // prefix chosen: registry, mods folder, game-file count, mod list, the
    // Launch menu's shell; the windows of the old prefix close.
    void choosingAPrefixReloadsEverythingFromIt_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click, Use This Prefix") << "button";
        QTest::newRow("click, Enter") << "enter";
        QTest::newRow("double-click") << "double";
    }
    void choosingAPrefixReloadsEverythingFromIt() {
        QFETCH(QString, how);
        MainWindowFixture f;
        f.gameFile("odf/ships/a.odf");
        f.mod("Alpha");
        TempPrefix other;
        fillOtherPrefix(other);
        TempPrefix empty;
        f.discovered = {{"Wine", f.prefix.path(), f.prefix.gameHost(), {}},
                        {"Lutris", other.path(), other.host(OtherGameDirectory), LutrisWine},
                        {"Bottles", empty.path(), {}, {}}};
        MainWindow& w = f.start();
        QCOMPARE(w.modNames(), QStringList{QStringLiteral("Alpha")});
        QTest::keyClick(w.modList, Qt::Key_D, Qt::ControlModifier);
        const QPointer<InstalledModsWindow> oldInstalledMods = w.installedModsWindow();
        QVERIFY(oldInstalledMods && oldInstalledMods->isVisible());

        QTest::keyClick(w.modList, Qt::Key_P, Qt::ControlModifier);
        PrefixChooser* chooser = w.prefixChooser();
        QVERIFY(chooser && chooser->isVisible());
        QVERIFY(w.choosePrefixItem->isChecked());
        QCOMPARE(chooser->windowTitle(), QStringLiteral("Choose Wine prefix"));
        QTreeWidget* list = chooser->prefixList;
        QCOMPARE(list->topLevelItemCount(), 3);
        const QStringList lutrisRow{QStringLiteral("Lutris"), text(other.path()),
                                    QString::fromLatin1(OtherGameDirectory.data())};
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(list->topLevelItem(1)->text(column), lutrisRow[column]);
        }
        QCOMPARE(list->topLevelItem(0)->text(2),
                 QString::fromLatin1(TempPrefix::GameDirectory.data()));
        QCOMPARE(list->topLevelItem(2)->text(2), QStringLiteral("(game not found)"));
        // The prefix in use is the one selected at first.
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        QCOMPARE(chooser->currentPrefixLabel->text(),
                 QStringLiteral("Pellor works on the prefix ") + text(f.prefix.path()));

        const QModelIndex row = list->model()->index(1, 0);
        if (how == QLatin1String("double")) {
            clickRow(list, row, true);
        } else {
            clickRow(list, row);
            if (how == QLatin1String("button")) {
                QTest::mouseClick(chooser->useButton, Qt::LeftButton);
            } else {
                QTest::keyClick(list, Qt::Key_Return);
            }
        }

        QCOMPARE(w.prefix(), other.path());
        QCOMPARE(f.remembered, std::vector<std::filesystem::path>{other.path()});
        QCOMPARE(f.shell.prefixes.size(), std::size_t(1));
        QCOMPARE(f.shell.prefixes.front().first, other.path());
        QCOMPARE(f.shell.prefixes.front().second, std::filesystem::path(LutrisWine));
        QCOMPARE(w.gameDirectory(), std::string(OtherGameDirectory));
        QCOMPARE(w.gameFileCountLabel->text(), QStringLiteral("3"));
        QCOMPARE(w.modNames(), (QStringList{QStringLiteral("Beta"), QStringLiteral("Gamma")}));
        QCOMPARE(w.selectedModText(), QStringLiteral("Beta"));
        // The scan loads a fresh, hidden one of the new prefix.
        QVERIFY(oldInstalledMods.isNull());
        QVERIFY(!w.installedModsWindow() || !w.installedModsWindow()->isVisible());
        QVERIFY(!w.installedModsItem->isChecked());
        QTRY_VERIFY(w.prefixChooser() == nullptr);
        QVERIFY(!w.choosePrefixItem->isChecked());
        QVERIFY(w.gameDirectoryDialog() == nullptr);
        w.openGameFolderItem->trigger();
        QCOMPARE(f.shell.opened, std::vector<std::string>{std::string(OtherGameDirectory)});
        verifyPrompter(f.prompter);
    }

    // Start-up's work on a prefix without the game: the program folders are
    // made, and the change-directory dialog asks, not modal, since the
    // player may still choose another prefix.
    void choosingAPrefixWithoutTheGameMakesItsModsFolderAndAsks() {
        MainWindowFixture f;
        f.mod("Alpha");
        TempPrefix empty;
        f.discovered = {{"Bottles", empty.path(), {}, {}}};
        MainWindow& w = f.start();
        choosePrefixRow(w, 0);
        QCOMPARE(w.prefix(), empty.path());
        QVERIFY(std::filesystem::is_directory(empty.modsHost()));
        QCOMPARE(w.gameDirectory(), std::string(MainWindow::GameDirectoryNotFound));
        QCOMPARE(w.gameFileCountLabel->text(), QStringLiteral("(Armada II folder not found)"));
        QCOMPARE(w.modNames(), QStringList{noModsFoundText()});
        GameDirectoryDialog* dialog = w.gameDirectoryDialog();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(f.shell.prefixes.front().second, std::filesystem::path());
        verifyPrompter(f.prompter);
    }

    // With no prefix found the list says so, and that line is nothing to
    // choose: a click selects nothing, Enter only beeps.
    void noPrefixFoundIsSaidAndCannotBeChosen() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        QTest::keyClick(w.modList, Qt::Key_P, Qt::ControlModifier);
        PrefixChooser* chooser = w.prefixChooser();
        QVERIFY(chooser && chooser->isVisible());
        QTreeWidget* list = chooser->prefixList;
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("(No Wine prefixes found.)"));
        QVERIFY(!chooser->useButton->isEnabled());
        clickRow(list, list->model()->index(0, 0));
        QVERIFY(list->selectedItems().isEmpty());
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(w.prefix(), f.prefix.path());
        QVERIFY(f.remembered.empty());
        QVERIFY(chooser->isVisible());
        QCOMPARE(f.prompter.beeps, 1);
    }

    // Each row's game folder says, when the pointer rests on it, where the
    // game was found: the registry, the launcher's record (by its name), the
    // default folder; the row's own text stays the folder.
    void theChooserSaysWhereEachGameWasFound() {
        MainWindowFixture f;
        TempPrefix registry;
        fillOtherPrefix(registry);
        TempPrefix heroic;
        const std::filesystem::path recorded = heroic.path() / "Heroic/Armada";
        TempPrefix::writeFile(recorded / "Armada2.exe", "MZ");
        TempPrefix byDefault;
        TempPrefix::writeFile(byDefault.gameHost() / "Armada2.exe", "MZ");
        const auto found = [](const char* launcher, const TempPrefix& p,
                              const std::filesystem::path& record) {
            const FoundGame game = discoveredGame(p.path(), record);
            FoundPrefix kept{launcher, p.path(), game.folder, {}, record};
            kept.gameSource = game.source;
            return kept;
        };
        f.discovered = {found("Lutris", registry, {}), found("Heroic", heroic, recorded),
                        found("Wine", byDefault, {})};
        MainWindow& w = f.start();
        QTest::keyClick(w.modList, Qt::Key_P, Qt::ControlModifier);
        PrefixChooser* chooser = w.prefixChooser();
        QVERIFY(chooser && chooser->isVisible());
        QTreeWidget* list = chooser->prefixList;
        QCOMPARE(list->topLevelItemCount(), 3);
        const struct {
            std::filesystem::path folder;
            const char* source;
        } rows[] = {{registry.host(OtherGameDirectory), "registry"},
                    {recorded, "Heroic"},
                    {byDefault.gameHost(), "default folder"}};
        for (int row = 0; row < 3; ++row) {
            const QString tip = text(rows[row].folder) + QStringLiteral("\nFound by: ") +
                                QString::fromLatin1(rows[row].source);
            QCOMPARE(list->topLevelItem(row)->toolTip(2), tip);
            // As the pointer resting on the cell shows it.
            const QRect cell = list->visualRect(list->model()->index(row, 2));
            QHelpEvent help(QEvent::ToolTip, cell.center(),
                            list->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(list->viewport(), &help);
            QCOMPARE(QToolTip::text(), tip);
            QToolTip::hideText();
        }
        QCOMPARE(list->topLevelItem(0)->text(2), QString::fromLatin1(OtherGameDirectory.data()));
        QCOMPARE(list->topLevelItem(2)->text(2),
                 QString::fromLatin1(TempPrefix::GameDirectory.data()));
    }

    // "Other Folder..." takes the prefix itself or any folder inside it; a
    // folder in no prefix is refused with a box, a cancelled dialog does
    // nothing.
    void otherFolder_data() {
        QTest::addColumn<QString>("picked"); // below the other prefix; "-" none, "!" no prefix
        QTest::addColumn<bool>("used");
        QTest::newRow("the prefix") << "" << true;
        QTest::newRow("its drive_c") << "drive_c" << true;
        QTest::newRow("its game folder") << "drive_c/Games/Armada II/" << true;
        QTest::newRow("a folder in no prefix") << "!" << false;
        QTest::newRow("cancelled") << "-" << false;
    }
    void otherFolder() {
        QFETCH(QString, picked);
        QFETCH(bool, used);
        MainWindowFixture f;
        TempPrefix other;
        fillOtherPrefix(other);
        QTemporaryDir noPrefix;
        QVERIFY(noPrefix.isValid());
        f.discovered = {{"Steam", other.path(), other.host(OtherGameDirectory), LutrisWine}};
        QString answer;
        if (picked == QLatin1String("!")) {
            answer = noPrefix.path();
            f.prompter.expect({QStringLiteral("The folder ") + answer +
                                   QStringLiteral(" is no Wine prefix: neither it nor a folder "
                                                  "above it holds drive_c."),
                               QStringLiteral("Pellor"), PromptIcon::Warning, PromptButtons::Ok,
                               PromptAnswer::Ok});
        } else if (picked != QLatin1String("-")) {
            answer = text(other.path() / picked.toStdString());
        }
        int asked = 0;
        f.chooseFolder = [&](QWidget*) {
            ++asked;
            return answer;
        };
        MainWindow& w = f.start();
        QTest::keyClick(w.modList, Qt::Key_P, Qt::ControlModifier);
        PrefixChooser* chooser = w.prefixChooser();
        QVERIFY(chooser);
        QTest::mouseClick(chooser->otherFolderButton, Qt::LeftButton);
        QCOMPARE(asked, 1);
        verifyPrompter(f.prompter);
        if (used) {
            QCOMPARE(w.prefix(), other.path());
            QCOMPARE(f.remembered, std::vector<std::filesystem::path>{other.path()});
            // The launcher's Wine goes with its prefix, however it was picked.
            QCOMPARE(f.shell.prefixes.front().second, std::filesystem::path(LutrisWine));
            QCOMPARE(w.modNames(), (QStringList{QStringLiteral("Beta"), QStringLiteral("Gamma")}));
            QTRY_VERIFY(w.prefixChooser() == nullptr);
        } else {
            QCOMPARE(w.prefix(), f.prefix.path());
            QVERIFY(f.remembered.empty());
            QVERIFY(f.shell.prefixes.empty());
            QVERIFY(chooser->isVisible());
            QTest::keyClick(chooser->prefixList, Qt::Key_Escape);
            QTRY_VERIFY(w.prefixChooser() == nullptr);
            QCOMPARE(w.prefix(), f.prefix.path());
        }
    }

    // When the prefix lacks the game, the chooser comes up first when
    // another prefix holds it; the change-directory dialog only after it
    // closed without a choice, or when none does.
    void startup_offersPrefixesHoldingTheGameFirst_data() {
        QTest::addColumn<bool>("otherHoldsGame");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("chosen") << true << true << QStringList{QStringLiteral("chooser")};
        QTest::newRow("closed") << true << false
                                << QStringList{QStringLiteral("chooser"),
                                               QStringLiteral("directory")};
        QTest::newRow("no other prefix holds the game")
            << false << true << QStringList{QStringLiteral("directory")};
    }
    void startup_offersPrefixesHoldingTheGameFirst() {
        QFETCH(bool, otherHoldsGame);
        QFETCH(bool, choose);
        QFETCH(QStringList, order);
        MainWindowFixture f;
        f.prefix.writeSystemReg("");
        std::filesystem::remove_all(f.prefix.gameHost());
        TempPrefix other;
        fillOtherPrefix(other);
        f.discovered = {{"Wine", f.prefix.path(), {}, {}},
                        {"Heroic",
                         other.path(),
                         otherHoldsGame ? other.host(OtherGameDirectory) : std::filesystem::path(),
                         {}}};
        QStringList seen;
        ModalWatcher watcher([&](QWidget& modal) {
            if (auto* chooser = qobject_cast<PrefixChooser*>(&modal)) {
                seen << QStringLiteral("chooser");
                if (choose) {
                    clickRow(chooser->prefixList, chooser->prefixList->model()->index(1, 0));
                    QTest::keyClick(chooser->prefixList, Qt::Key_Return);
                } else {
                    QTest::keyClick(chooser->prefixList, Qt::Key_Escape);
                }
            } else if (auto* dialog = qobject_cast<GameDirectoryDialog*>(&modal)) {
                seen << QStringLiteral("directory");
                dialog->close();
            }
        });
        MainWindow& w = f.start();
        QCOMPARE(seen, order);
        const bool chosen = order == QStringList{QStringLiteral("chooser")};
        if (chosen) {
            QCOMPARE(w.prefix(), other.path());
            QCOMPARE(f.remembered, std::vector<std::filesystem::path>{other.path()});
            QCOMPARE(w.gameDirectory(), std::string(OtherGameDirectory));
            QCOMPARE(w.modNames(), (QStringList{QStringLiteral("Beta"), QStringLiteral("Gamma")}));
            QCOMPARE(f.endProcessCalls, 0);
        } else {
            // Closing the change-directory dialog at start-up ends Pellor.
            QCOMPARE(w.prefix(), f.prefix.path());
            QVERIFY(f.remembered.empty());
            QCOMPARE(f.endProcessCalls, 1);
        }
        verifyPrompter(f.prompter);
    }

    // Each prefix keeps its own game: the one chosen in the first prefix is
    // not the second's, and comes back with the first. The tooltip of the
    // game file count follows.
    void theChosenGameIsKeptPerPrefix() {
        MainWindowFixture f;
        const QString second = QStringLiteral("C:\\Games\\Second A2");
        TempPrefix::writeFile(f.prefix.host(second.toStdString()) / "Armada2.exe", "MZ");
        TempPrefix other;
        fillOtherPrefix(other);
        // The other prefix has a folder of that name too, holding the game.
        TempPrefix::writeFile(other.host(second.toStdString()) / "Armada2.exe", "MZ");
        f.discovered = {{"Wine", f.prefix.path(), f.prefix.gameHost(), {}},
                        {"Lutris", other.path(), other.host(OtherGameDirectory), {}}};
        MainWindow& w = f.start();
        QTest::keyClick(w.modList, Qt::Key_H, Qt::ControlModifier);
        GameDirectoryDialog* dialog = w.gameDirectoryDialog();
        QVERIFY(dialog);
        dialog->directoryEdit->clear();
        QTest::keyClicks(dialog->directoryEdit, second);
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(w.gameDirectory()), second);

        choosePrefixRow(w, 1);
        QCOMPARE(w.prefix(), other.path());
        QCOMPARE(w.gameDirectory(), std::string(OtherGameDirectory));
        QCOMPARE(w.gameFileCountLabel->toolTip(),
                 QStringLiteral("Game folder: ") + QString::fromLatin1(OtherGameDirectory.data()) +
                     QStringLiteral("\nWine prefix: ") + text(other.path()));
        choosePrefixRow(w, 0);
        QCOMPARE(w.prefix(), f.prefix.path());
        QCOMPARE(QString::fromStdString(w.gameDirectory()), second);
        QCOMPARE(w.gameFileCountLabel->toolTip(), QStringLiteral("Game folder: ") + second +
                                                      QStringLiteral("\nWine prefix: ") +
                                                      text(f.prefix.path()));
        verifyPrompter(f.prompter);
    }

    // The start-up dialog's "Choose Wine prefix..." opens the chooser over
    // it. A prefix chosen there continues the start-up on it: one holding
    // the game ends the start-up there, one without it has the dialog ask
    // again, there; cancelled, the dialog stays. The button fits the
    // dialog's fixed size and its text, beside every button it had.
    void startup_theDialogOpensThePrefixChooser_data() {
        QTest::addColumn<int>("row"); // of the chooser; -1 cancels it
        QTest::addColumn<QStringList>("order");
        const QString chooser = QStringLiteral("chooser");
        const QString directory = QStringLiteral("directory");
        QTest::newRow("a prefix holding the game") << 1 << QStringList{chooser, directory, chooser};
        QTest::newRow("a prefix without the game")
            << 2 << QStringList{chooser, directory, chooser, directory};
        QTest::newRow("cancelled") << -1 << QStringList{chooser, directory, chooser};
    }
    void startup_theDialogOpensThePrefixChooser() {
        QFETCH(int, row);
        QFETCH(QStringList, order);
        MainWindowFixture f;
        f.prefix.writeSystemReg("");
        std::filesystem::remove_all(f.prefix.gameHost());
        TempPrefix other;
        fillOtherPrefix(other);
        TempPrefix empty;
        f.discovered = {{"Wine", f.prefix.path(), {}, {}},
                        {"Heroic", other.path(), other.host(OtherGameDirectory), {}},
                        {"Bottles", empty.path(), {}, {}}};
        QStringList seen;
        QPointer<GameDirectoryDialog> first;
        ModalWatcher watcher([&](QWidget& modal) {
            if (auto* chooser = qobject_cast<PrefixChooser*>(&modal)) {
                seen << QStringLiteral("chooser");
                if (seen.size() == 1 || row < 0) {
                    // The chooser start-up offers first; then the dialog's.
                    QTest::keyClick(chooser->prefixList, Qt::Key_Escape);
                    if (seen.size() > 1) {
                        QTRY_VERIFY(first && first->isVisible() &&
                                    QApplication::activeModalWidget() == first);
                        first->close();
                    }
                    return;
                }
                clickRow(chooser->prefixList, chooser->prefixList->model()->index(row, 0));
                QTest::keyClick(chooser->prefixList, Qt::Key_Return);
            } else if (auto* dialog = qobject_cast<GameDirectoryDialog*>(&modal)) {
                seen << QStringLiteral("directory");
                QPushButton* button = dialog->choosePrefixButton;
                if (!button || seen.count(QStringLiteral("directory")) > 1) {
                    // Asked again on the prefix without the game: Pellor ends.
                    QCOMPARE(f.window().prefix(), empty.path());
                    QVERIFY(button);
                    dialog->close();
                    return;
                }
                first = dialog;
                QCOMPARE(dialog->size(), QSize(354, 295));
                QCOMPARE(button->text(), QStringLiteral("Choose &Wine prefix..."));
                QVERIFY(button->isVisible());
                QVERIFY(dialog->rect().contains(button->geometry()));
                QVERIFY(button->width() >= button->sizeHint().width());
                for (QWidget* control :
                     dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (control != button) {
                        QVERIFY2(!control->geometry().intersects(button->geometry()),
                                 qPrintable(control->objectName()));
                    }
                }
                for (QPushButton* kept :
                     {dialog->okButton, dialog->cancelButton, dialog->applyButton}) {
                    QVERIFY(kept->isVisible());
                }
                QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        MainWindow& w = f.start();
        QCOMPARE(seen, order);
        if (row == 1) {
            QCOMPARE(w.prefix(), other.path());
            QCOMPARE(f.remembered, std::vector<std::filesystem::path>{other.path()});
            QCOMPARE(w.gameDirectory(), std::string(OtherGameDirectory));
            QCOMPARE(w.modNames(), (QStringList{QStringLiteral("Beta"), QStringLiteral("Gamma")}));
            QVERIFY(w.gameDirectoryDialog() == nullptr);
            QCOMPARE(f.endProcessCalls, 0);
        } else {
            QCOMPARE(w.prefix(), row < 0 ? f.prefix.path() : empty.path());
            QCOMPARE(f.endProcessCalls, 1);
        }
        verifyPrompter(f.prompter);
    }

    // The real program, with the player's configuration and home folder of
    // the test's own: the prefix it works on is the one that makes its mods
    // folder.
    void program_takesThePrefixFromOptionEnvironmentSettingOrHome_data() {
        QTest::addColumn<QStringList>("given"); // of option, environment, remembered
        QTest::addColumn<QString>("used");
        QTest::newRow("--prefix first")
            << QStringList{QStringLiteral("option"), QStringLiteral("environment"),
                           QStringLiteral("remembered")}
            << "option";
        QTest::newRow("then WINEPREFIX")
            << QStringList{QStringLiteral("environment"), QStringLiteral("remembered")}
            << "environment";
        QTest::newRow("then the one chosen last")
            << QStringList{QStringLiteral("remembered")} << "remembered";
        QTest::newRow("else ~/.wine") << QStringList{} << "home";
    }
    void program_takesThePrefixFromOptionEnvironmentSettingOrHome() {
        QFETCH(QStringList, given);
        QFETCH(QString, used);
        std::map<QString, std::unique_ptr<TempPrefix>> prefixes;
        for (const char* name : {"option", "environment", "remembered", "home"}) {
            auto prefix = std::make_unique<TempPrefix>();
            prefix->setInstallPath(TempPrefix::GameDirectory);
            std::filesystem::create_directories(prefix->gameHost());
            prefixes[QString::fromLatin1(name)] = std::move(prefix);
        }
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const std::filesystem::path homePath = home.path().toStdString();
        std::filesystem::create_directory_symlink(prefixes[QStringLiteral("home")]->path(),
                                                  homePath / ".wine");
        std::filesystem::create_directories(homePath / "run");
        std::filesystem::permissions(homePath / "run", std::filesystem::perms::owner_all);
        if (given.contains(QStringLiteral("remembered"))) {
            TempPrefix::writeFile(
                homePath / "config" / "Pellor" / "Pellor.ini",
                "[wine]\nprefix=" + prefixes[QStringLiteral("remembered")]->path().string() + "\n");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("WINEPREFIX"));
        if (given.contains(QStringLiteral("environment"))) {
            env.insert(QStringLiteral("WINEPREFIX"),
                       text(prefixes[QStringLiteral("environment")]->path()));
        }
        QStringList args;
        if (given.contains(QStringLiteral("option"))) {
            args << QStringLiteral("--prefix") << text(prefixes[QStringLiteral("option")]->path());
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(PELLOR_PATH), args);
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::is_directory(prefixes[used]->modsHost()), 30000);
        program.kill();
        program.waitForFinished();
        for (const auto& [name, prefix] : prefixes) {
            QCOMPARE(std::filesystem::exists(prefix->modsHost()), name == used);
        }
    }

    void program_refusesAPrefixOptionNamingNoFolder() {
        QTemporaryDir home;
        const std::string missing = home.path().toStdString() + "/no-such-prefix";
        const ProcessResult run = runProcess(PELLOR_PATH, {"--prefix", missing},
                                             {{"HOME", home.path().toStdString()},
                                              {"XDG_CONFIG_HOME", home.path().toStdString()},
                                              {"XDG_RUNTIME_DIR", home.path().toStdString()},
                                              {"QT_QPA_PLATFORM", "offscreen"}});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(QString::fromStdString(run.err),
                 QString::fromStdString("pellor: --prefix: no such folder: " + missing + "\n"));
        QVERIFY(!std::filesystem::exists(missing));
    }
};

QTEST_MAIN(PrefixTest)
#include "PrefixTest.moc"
