// SPDX-License-Identifier: GPL-3.0-or-later
// The secondary windows on a context of the test's own, in an executable
// that links the windows library without the main window's: what they need
// comes through the context, what they do goes out as signals.
#include "core/FileSystemService.h"
#include "core/ModLibrary.h"
#include "support/TempPrefix.h"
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

// A context over a real prefix; the mod list is whatever the test sets.
class PrefixContext : public WindowContext {
public:
    PrefixContext() : m_fs(PathMapper(prefix.path())) {
        std::filesystem::create_directories(prefix.gameHost());
        std::filesystem::create_directories(prefix.modsHost());
    }

    FileSystemService& fileSystem() const override { return m_fs; }
    Prompter& prompter() const override { return boxes; }
    SoundPlayer* sound() const override { return nullptr; }
    void openWithShell(const std::string&) const override {}
    const std::string& gameDirectory() const override { return m_game; }
    const std::string& pellorDirectory() const override { return m_pellor; }
    std::shared_ptr<WriteLock> lockForWriting(WriteActivity activity,
                                              const QString& mod) const override {
        auto lock = std::make_shared<WriteLock>(m_fs, m_game, m_pellor, activity, ss(mod),
                                                std::chrono::milliseconds(0));
        return lock->held() ? lock : nullptr;
    }
    void sayNotListed(const std::vector<std::string>&) const override {}
    QStringList modNames() const override { return mods; }
    QString selectedModText() const override { return selected; }
    bool showsNoModsLine() const override { return noModsLine; }
    PanelCaptions panelCaptions() const override { return {}; }

    TempPrefix prefix;
    QStringList mods;
    QString selected;
    bool noModsLine = false; // the main list shows its placeholder line
    mutable RecordingPrompter boxes;

private:
    mutable FileSystemService m_fs;
    std::string m_game{TempPrefix::GameDirectory};
    std::string m_pellor{TempPrefix::PellorDirectory};
};

void clickRow(QListWidget* list, int row) {
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class SecondaryWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // The placeholder line is told by the context, never by its text: a mod
    // of that name is listed and chosen as any other, and the line itself
    // chooses nothing.
    void installedMods_listsFromTheContextAndTellsTheChoice_data() {
        QTest::addColumn<QStringList>("mainList");
        QTest::addColumn<bool>("noModsLine");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("foundMods");
        QTest::addColumn<QString>("chosen"); // empty: the click chooses nothing
        QTest::newRow("installed among others")
            << QStringList{"Alpha", "Beta"} << false << QStringList{"Alpha"} << true << "Alpha";
        QTest::newRow("the main list's placeholder")
            << QStringList{} << true << QStringList{qs(NoModsFound)} << false << QString();
        QTest::newRow("a mod named as the placeholder")
            << QStringList{qs(NoModsFound), "Beta"} << false << QStringList{qs(NoModsFound)} << true
            << qs(NoModsFound);
    }
    void installedMods_listsFromTheContextAndTellsTheChoice() {
        QFETCH(QStringList, mainList);
        QFETCH(bool, noModsLine);
        QFETCH(QStringList, shown);
        QFETCH(bool, foundMods);
        QFETCH(QString, chosen);
        PrefixContext context;
        TempPrefix::makeInstalledBackup(context.prefix.modsHost() / "Alpha");
        TempPrefix::makeInstalledBackup(context.prefix.modsHost() / qs(NoModsFound).toStdString());
        std::filesystem::create_directories(context.prefix.modsHost() / "Beta");
        context.mods = mainList;
        context.noModsLine = noModsLine;

        QPointer<InstalledModsWindow> window = new InstalledModsWindow(context, nullptr);
        QSignalSpy chosenSpy(window.data(), &InstalledModsWindow::modChosen);
        QSignalSpy closed(window.data(), &SecondaryWindow::closed);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->foundMods(), foundMods);
        QStringList listed;
        for (int i = 0; i < window->installedModList->count(); ++i) {
            listed << window->installedModList->item(i)->text();
        }
        QCOMPARE(listed, shown);

        clickRow(window->installedModList, 0);
        QCOMPARE(chosenSpy.count(), chosen.isEmpty() ? 0 : 1);
        if (!chosen.isEmpty()) {
            QCOMPARE(chosenSpy.front().front().toString(), chosen);
        }
        window->close();
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(window.isNull());
        QVERIFY(context.boxes.shown.isEmpty());
    }

    // The editor's drop-down follows the list signals while it is open, and
    // no more once it has closed.
    void modInfoEditor_mirrorsTheContextsList() {
        PrefixContext context;
        QPointer<ModInfoEditor> editor = new ModInfoEditor(context, nullptr);
        emit context.modListCleared();
        emit context.modListed(QStringLiteral("Alpha"));
        emit context.modListed(QStringLiteral("Beta"));
        emit context.modListRebuilt();
        QCOMPARE(editor->modChooser->count(), 2);
        QCOMPARE(editor->modChooser->itemText(1), QStringLiteral("Beta"));
        QCOMPARE(editor->modChooser->currentIndex(), -1);

        editor->close();
        emit context.modListed(QStringLiteral("Gamma"));
        QCOMPARE(editor->modChooser->count(), 2);
        QTRY_VERIFY(editor.isNull());
    }
};

QTEST_MAIN(SecondaryWindowsTest)
#include "SecondaryWindowsTest.moc"
