// SPDX-License-Identifier: GPL-3.0-or-later
// Adding mods from downloaded archives: the Mod menu item, drops onto the
// list, and the boxes that follow.
#include "GuiSupport.h"
#include "support/RunProcess.h"
#include "support/ZipFiles.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QUrl>

#include <map>

using namespace pellor;
using namespace pellor::test;
namespace fs = std::filesystem;

namespace {

using Box = ScriptedPrompter::Box;

// A zip of the given entries (name to bytes).
QString makeZip(const fs::path& zip, const std::map<std::string, std::string>& entries) {
    if (const std::string error = pellor::test::writeZip(zip, entries); !error.empty()) {
        qWarning("%s", error.c_str());
    }
    return QString::fromStdString(zip.string());
}

// Drops local files onto the list's viewport as a file manager's drag ends.
bool dropFiles(QListWidget* list, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files) {
        urls << QUrl::fromLocalFile(f);
    }
    data.setUrls(urls);
    const QPoint at = list->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    return drop.isAccepted();
}

class ArchiveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    // Ctrl+O asks for the archive with the window as the dialog's parent; the
    // new mod is listed and selected, and one box tells what was stripped and
    // left out.
    void menuItem_addsSelectsAndTells() {
        MainWindowFixture f;
        f.gameFile("odf/a.odf");
        f.mod("Existing");
        const QString zip = makeZip(
            f.prefix.path() / "fleet-v1.2.zip",
            {{"Fleet Mod/odf/ships/a.odf", "a"}, {"Fleet Mod/Backup/odf/ships/a.odf", "old"}});
        MainWindow& w = f.start();
        QWidget* askedWith = nullptr;
        f.chooseArchive = [&](QWidget* parent) {
            askedWith = parent;
            return zip;
        };
        f.prompter.expect({QStringLiteral("Fleet Mod:\n"), QStringLiteral("Pellor"),
                           PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok, true});
        QTest::keyClick(w.modList, Qt::Key_O, Qt::ControlModifier);
        verifyPrompter(f.prompter);
        QCOMPARE(askedWith, static_cast<QWidget*>(&w));
        QVERIFY(f.prompter.shown.front().text.contains(QStringLiteral("Backup")));
        QCOMPARE(w.modNames(), QStringList({QStringLiteral("Existing"), "Fleet Mod"}));
        QCOMPARE(w.selectedModText(), QStringLiteral("Fleet Mod"));
        QVERIFY(!w.progressBar->isVisible());
        QVERIFY(fs::exists(f.mod("Fleet Mod") / "odf" / "ships" / "a.odf"));
    }

    // What an add cut short left (its hidden folder, half unpacked) is gone
    // once the window has started; the mods beside it stay.
    void startup_removesWhatAKilledAddLeft() {
        MainWindowFixture f;
        f.modFile("Existing", "odf/a.odf");
        f.modFile(".pellor-archive-k1ll3d", ".pellor-unpacking");
        f.modFile(".pellor-archive-k1ll3d", "Half Mod/odf/b.odf");
        MainWindow& w = f.start();
        QVERIFY(!fs::exists(f.prefix.modsHost() / ".pellor-archive-k1ll3d"));
        QVERIFY(fs::exists(f.mod("Existing") / "odf" / "a.odf"));
        QCOMPARE(w.modNames(), QStringList({QStringLiteral("Existing")}));
    }

    // Cancelling the dialog does nothing at all.
    void menuItem_cancelled() {
        MainWindowFixture f;
        f.mod("Existing");
        MainWindow& w = f.start();
        int asked = 0;
        f.chooseArchive = [&](QWidget*) {
            ++asked;
            return QString();
        };
        QTest::keyClick(w.modList, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(asked, 1);
        verifyPrompter(f.prompter);
        QCOMPARE(w.modNames(), QStringList({QStringLiteral("Existing")}));
    }

    // Two archives dropped at once are both added, without a box when there
    // is nothing to tell; the last one is selected.
    void drop_addsEveryArchive() {
        MainWindowFixture f;
        f.mod("Existing");
        const QString one = makeZip(f.prefix.path() / "One.zip", {{"odf/a.odf", "a"}});
        const QString two = makeZip(f.prefix.path() / "Two.zip", {{"sounds/b.wav", "b"}});
        MainWindow& w = f.start();
        QVERIFY(dropFiles(w.modList, {one, two}));
        QTRY_COMPARE(w.modNames(), QStringList({QStringLiteral("Existing"), "One", "Two"}));
        QCOMPARE(w.selectedModText(), QStringLiteral("Two"));
        verifyPrompter(f.prompter);
    }

    // A refused name and a damaged archive each say so in a box; neither
    // leaves anything in the mods folder.
    void failures_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::newRow("existing name") << "existing.zip"
                                       << "Folder already exists." << int(PromptIcon::None);
        QTest::newRow("damaged") << "broken.zip"
                                 << "Cannot add broken.zip: " << int(PromptIcon::Warning);
    }
    void failures() {
        QFETCH(QString, archive);
        QFETCH(QString, text);
        QFETCH(int, icon);
        MainWindowFixture f;
        f.mod("Existing");
        makeZip(f.prefix.path() / "existing.zip", {{"odf/a.odf", "a"}});
        TempPrefix::writeFile(f.prefix.path() / "broken.zip", "PK\x03\x04 not really a zip");
        MainWindow& w = f.start();
        f.chooseArchive = [&](QWidget*) {
            return QString::fromStdString((f.prefix.path() / archive.toStdString()).string());
        };
        f.prompter.expect({text, QStringLiteral("Pellor"), PromptIcon(icon), PromptButtons::Ok,
                           PromptAnswer::Ok, true});
        QTest::keyClick(w.modList, Qt::Key_O, Qt::ControlModifier);
        verifyPrompter(f.prompter);
        QCOMPARE(w.modNames(), QStringList({QStringLiteral("Existing")}));
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.prefix.modsHost())) {
            ++entries;
        }
        QCOMPARE(entries, 1u);
    }
};

} // namespace

QTEST_MAIN(ArchiveTest)
#include "ArchiveTest.moc"
