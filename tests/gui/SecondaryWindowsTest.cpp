// SPDX-License-Identifier: GPL-3.0-or-later
// The secondary windows on a context of the test's own, in an executable
// that links the windows library without the main window's: what they need
// comes through the context, what they do goes out as signals.
#include "core/FileSystemService.h"
#include "core/ModLibrary.h"
#include "session/Session.h"
#include "support/TempPrefix.h"
#include "ui/ModListView.h"
#include "ui/ModRows.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"
#include "windows/InstalledModsWindow.h"
#include "windows/ModInfoEditor.h"
#include "windows/WindowContext.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace pellor;
using namespace pellor::test;

namespace {

// Records every box; these windows have nothing to ask here.
class RecordingPrompter : public Prompter {
public:
    void beep() override {}
    QStringList shown;

protected:
    PromptAnswer showMessage(const QString& text, const QString&, PromptIcon,
                             PromptButtons) override {
        shown << text;
        return PromptAnswer::Ok;
    }
    QString showInput(const QString& prompt, const QString&, const QString&) override {
        shown << prompt;
        return {};
    }
};

// A session over a real prefix and the context of a window without a main
// window; the library is what the test puts into the mods folder.
class PrefixContext {
public:
    PrefixContext()
        : session(prefix.path(),
                  Session::Services{&boxes, nullptr, nullptr, std::chrono::milliseconds(0)}),
          context(session) {
        std::filesystem::create_directories(prefix.gameHost());
        std::filesystem::create_directories(prefix.modsHost());
        session.setGameDirectory(std::string(TempPrefix::GameDirectory));
    }
    operator WindowContext&() { return context; }

    TempPrefix prefix;
    RecordingPrompter boxes;
    Session session;
    WindowContext context;
};

} // namespace

class SecondaryWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // The placeholder line is told by the context, never by its text: a mod
    // of that name is listed and chosen as any other, and the line itself
    // chooses nothing.
    void installedMods_listsFromTheContextAndTellsTheChoice_data() {
        QTest::addColumn<QStringList>("library");
        QTest::addColumn<QStringList>("shown"); // empty: the view draws its empty text
        QTest::addColumn<QString>("chosen");    // empty: the click chooses nothing
        QTest::newRow("installed among others")
            << QStringList{"Alpha", "Beta"} << QStringList{"Alpha"} << "Alpha";
        QTest::newRow("no mod at all") << QStringList{} << QStringList{} << QString();
        QTest::newRow("a mod named as the empty text")
            << QStringList{noModsFoundText(), "Beta"} << QStringList{noModsFoundText()}
            << noModsFoundText();
    }
    void installedMods_listsFromTheContextAndTellsTheChoice() {
        QFETCH(QStringList, library);
        QFETCH(QStringList, shown);
        QFETCH(QString, chosen);
        PrefixContext context;
        for (const QString& name : library) {
            if (name == QStringLiteral("Beta")) {
                std::filesystem::create_directories(context.prefix.modsHost() / ss(name));
            } else {
                TempPrefix::makeInstalledBackup(context.prefix.modsHost() / ss(name));
            }
        }
        context.session.reloadMods();

        QPointer<InstalledModsWindow> window = new InstalledModsWindow(context, nullptr);
        QSignalSpy chosenSpy(window.data(), &InstalledModsWindow::modChosen);
        QSignalSpy closed(window.data(), &SecondaryWindow::closed);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->installedModList->rowTexts(), shown);
        QCOMPARE(window->installedModList->showsEmptyText(), shown.isEmpty());

        QTest::mouseClick(window->installedModList->viewport(), Qt::LeftButton, {}, QPoint(20, 6));
        QCOMPARE(chosenSpy.count(), chosen.isEmpty() ? 0 : 1);
        if (!chosen.isEmpty()) {
            QCOMPARE(chosenSpy.front().front().toString(), chosen);
        }
        window->close();
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(window.isNull());
        QVERIFY(context.boxes.shown.isEmpty());
    }

    // The editor's drop-down shows the one model, naming the selection, while
    // it is open; once it has closed a reload reaches nothing of it.
    void modInfoEditor_followsTheOneModel() {
        PrefixContext context;
        QPointer<ModInfoEditor> editor = new ModInfoEditor(context, nullptr);
        std::filesystem::create_directories(context.prefix.modsHost() / "Alpha");
        std::filesystem::create_directories(context.prefix.modsHost() / "Beta");
        context.session.reloadMods();
        QCOMPARE(editor->modChooser->count(), 2);
        QCOMPARE(editor->modChooser->itemText(1), QStringLiteral("Beta"));
        QCOMPARE(editor->modChooser->currentIndex(), -1);
        QVERIFY(context.session.selectMod(QStringLiteral("Beta")));
        QCOMPARE(editor->modChooser->currentIndex(), 1);

        editor->close();
        QTRY_VERIFY(editor.isNull());
        std::filesystem::create_directories(context.prefix.modsHost() / "Gamma");
        context.session.reloadMods();
        QCOMPARE(context.session.mods().rowCount(), 3);
    }
};

QTEST_MAIN(SecondaryWindowsTest)
#include "SecondaryWindowsTest.moc"
