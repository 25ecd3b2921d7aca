// SPDX-License-Identifier: GPL-3.0-or-later
// Adding mods from downloaded archives: the Mod menu item, drops onto the
// list, and the boxes that follow.
#include "GuiSupport.h"
#include "core/FileSystemService.h"
#include "core/WriteLock.h"
#include "platform/PathMapper.h"
#include "support/FifoFeeder.h"
#include "support/RunProcess.h"
#include "support/ZipFiles.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <map>
#include <vector>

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

class ArchiveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    // Ctrl+O asks for the archive with the window as the dialog's parent; the
    // new mod is listed and selected, and one box tells what was left out.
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
        f.prompter.expect({QStringLiteral("Fleet Mod:\nLeft out Fleet Mod/Backup: a downloaded "
                                          "Backup is never taken for an install."),
                           QStringLiteral("Pellor"), PromptIcon::Information, PromptButtons::Ok,
                           PromptAnswer::Ok});
        QVERIFY(
            runOperation(w, [&] { QTest::keyClick(w.modList, Qt::Key_O, Qt::ControlModifier); }));
        verifyPrompter(f.prompter);
        QCOMPARE(askedWith, static_cast<QWidget*>(&w));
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
        QVERIFY(
            runOperation(w, [&] { QTest::keyClick(w.modList, Qt::Key_O, Qt::ControlModifier); }));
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
        QVERIFY(runOperation(w, [&] { QVERIFY(dropFiles(w.modList, {one, two})); }));
        QTRY_COMPARE(w.modNames(), QStringList({QStringLiteral("Existing"), "One", "Two"}));
        QCOMPARE(w.selectedModText(), QStringLiteral("Two"));
        verifyPrompter(f.prompter);
    }

    // Stripping an ordinary wrapper folder is no news: a drop of several
    // archives has one information box, for what was left out or kept
    // outside the root, and a box for each that failed (a FIFO, however it
    // is fed, is refused at once). A mod is named after the wrapper nearest
    // its root. No box comes while the write lock is held.
    void drop_tellsWhatWasLeftOutInOneBox() {
        MainWindowFixture f;
        f.mod("Existing");
        const fs::path downloads = f.prefix.path() / "downloads";
        fs::create_directories(downloads);
        const QString wrapped =
            makeZip(downloads / "wrapped.zip", {{"My Mod v1.2/odf/a.odf", "a"}});
        const QString nested =
            makeZip(downloads / "nested.zip",
                    {{"Download/Nested Fleet/odf/b.odf", "b"}, {"Download/readme.txt", "r"}});
        const QString backup = makeZip(downloads / "backup.zip",
                                       {{"Cool/odf/c.odf", "c"}, {"Cool/Backup/odf/c.odf", "old"}});
        const FifoFeeder fifo(downloads / "fifo.zip",
                              TempPrefix::readFile(downloads / "wrapped.zip"));
        QVERIFY(fifo.made());
        MainWindow& w = f.start();
        std::vector<bool> lockFree;
        f.prompter.onShow = [&](const Box&) {
            const FileSystemService files{PathMapper(f.prefix.path())};
            const WriteLock other(files, TempPrefix::GameDirectory, TempPrefix::PellorDirectory,
                                  WriteActivity::Install, "Other", std::chrono::milliseconds(0));
            lockFree.push_back(other.held());
        };
        f.prompter.expect({QStringLiteral("Cannot add fifo.zip: it is not a regular file"),
                           QStringLiteral("Pellor"), PromptIcon::Warning, PromptButtons::Ok,
                           PromptAnswer::Ok});
        f.prompter.expect(
            {QStringLiteral("Nested Fleet:\nKept \"Download/readme.txt\", which lay outside the "
                            "mod, in the mod folder.\n\nCool:\nLeft out Cool/Backup: a downloaded "
                            "Backup is never taken for an install."),
             QStringLiteral("Pellor"), PromptIcon::Information, PromptButtons::Ok,
             PromptAnswer::Ok});
        const QString fed = QString::fromStdString((downloads / "fifo.zip").string());
        QVERIFY(runOperation(w, [&] {
            QVERIFY(dropFiles(w.modList, {wrapped, nested, fed, backup}));
        }));
        QTRY_VERIFY(f.prompter.done());
        verifyPrompter(f.prompter);
        QCOMPARE(lockFree, (std::vector<bool>{true, true}));
        QCOMPARE(w.modNames(),
                 QStringList({QStringLiteral("Cool"), "Existing", "My Mod v1.2", "Nested Fleet"}));
        QCOMPARE(w.selectedModText(), QStringLiteral("Cool"));
        QVERIFY(fs::exists(f.mod("Nested Fleet") / "readme.txt"));

        // A wrapper alone has nothing to tell.
        const QString plain = makeZip(downloads / "plain.zip", {{"Plain Mod/odf/d.odf", "d"}});
        QVERIFY(runOperation(w, [&] { QVERIFY(dropFiles(w.modList, {plain})); }));
        QTRY_COMPARE(w.selectedModText(), QStringLiteral("Plain Mod"));
        verifyPrompter(f.prompter);
        QCOMPARE(f.prompter.shown.size(), 2u);
    }

    // A refused name and a damaged archive each say so in a box; neither
    // leaves anything in the mods folder.
    void failures_data() {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::newRow("existing name")
            << "existing.zip"
            << "Cannot add existing.zip: a mod named \"Existing\" exists already. Rename or "
               "remove the folder of that mod, then add the archive again."
            << int(PromptIcon::Warning);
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
        QVERIFY(
            runOperation(w, [&] { QTest::keyClick(w.modList, Qt::Key_O, Qt::ControlModifier); }));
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
