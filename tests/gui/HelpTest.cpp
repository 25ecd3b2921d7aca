// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu's windows: readme topics and mail link, about box, changes.
#include "GuiSupport.h"
#include "ui/Captions.h"
#include "ui/ProgramInfo.h"
#include "ui/WebAddresses.h"
#include "windows/AboutDialog.h"
#include "windows/ChangesDialog.h"
#include "windows/ReadmeWindow.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

using namespace pellor;
using namespace pellor::test;

namespace {

template <class Window> QList<Window*> openWindows(MainWindow& w) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.findChildren<Window*>(Qt::FindDirectChildrenOnly);
}

template <class Window> Window& open(MainWindow& w, QAction* item) {
    item->trigger();
    const auto windows = openWindows<Window>(w);
    if (windows.size() != 1) {
        qFatal("expected one window, found %d", static_cast<int>(windows.size()));
    }
    return *windows.front();
}

// What a label shows, its rich text read back as plain text.
QString shownText(const QLabel* label) {
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

void clickTopic(ReadmeWindow& r, const QString& title) {
    const auto items = r.topicList->findItems(title, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    r.topicList->scrollToItem(items.front());
    const QRect place = r.topicList->visualItemRect(items.front());
    QTest::mouseClick(r.topicList->viewport(), Qt::LeftButton, {}, place.center());
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    void readme_opensOnTheIntroductionWithoutTheLink() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        ReadmeWindow& r = open<ReadmeWindow>(w, w.readmeItem);
        QVERIFY(w.readmeItem->isChecked());
        QCOMPARE(r.windowTitle(), QStringLiteral("View Readme"));
        QCOMPARE(r.size(), QSize(422, 226));
        QVERIFY(r.windowFlags().testFlag(Qt::Tool)); // no task-bar button

        QStringList titles;
        for (int i = 0; i < r.topicList->count(); ++i) {
            titles << r.topicList->item(i)->text();
        }
        const QStringList expected{"Introduction",
                                   "Putting a mod into Pellor",
                                   "Installing",
                                   "Uninstalling",
                                   "Removing",
                                   "'Compatability checker'",
                                   "A2 Folder selection",
                                   "ModInfo.txt file",
                                   "'Edit ModInfo.txt file' command",
                                   "ModPic.bmp file",
                                   "Readme.txt file",
                                   "'Analyze Mod Files' command",
                                   "'Check currently installed mods' command",
                                   "Launch menu",
                                   "Right click menu in analyzer",
                                   "Report a bug/make a suggestion"};
        QCOMPARE(titles, expected);
        QCOMPARE(r.topicList->currentItem()->text(), QStringLiteral("Introduction"));
        QVERIFY(r.topicList->currentItem()->isSelected());
        QCOMPARE(captionOf(r.topicText), ReadmeWindow::topics().front().text);
        QVERIFY(shownText(r.topicText)
                    .contains(QStringLiteral("C:\\Program Files\\Activision\\Pellor\\mods")));
        QVERIFY(r.emailLabel->isHidden());

        // Closed and opened again: a fresh window on the introduction.
        clickTopic(r, QStringLiteral("Launch menu"));
        r.close();
        QVERIFY(!w.readmeItem->isChecked());
        QVERIFY(openWindows<ReadmeWindow>(w).isEmpty());
        ReadmeWindow& again = open<ReadmeWindow>(w, w.readmeItem);
        QCOMPARE(again.topicList->currentRow(), 0);
    }

    void readme_showsTheLinkOnlyForTheBugReport() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        ReadmeWindow& r = open<ReadmeWindow>(w, w.readmeItem);
        clickTopic(r, QString::fromLatin1(ReadmeWindow::BugReportTitle));
        QVERIFY(r.emailLabel->isVisible());
        QCOMPARE(captionOf(r.emailLabel), QString::fromUtf8(maintainerAddress()));
        QCOMPARE(r.emailLabel->geometry(), QRect(204, 116, 141, 13));
        QCOMPARE(r.emailLabel->cursor().shape(), Qt::PointingHandCursor);
        // The text names the address in its first line, under the link.
        QVERIFY(shownText(r.topicText)
                    .startsWith(ReadmeWindow::bugReportLead() + captionOf(r.emailLabel) + '\n'));

        clickTopic(r, QStringLiteral("Removing"));
        QVERIFY(r.emailLabel->isHidden());
        QVERIFY(shownText(r.topicText).startsWith(QStringLiteral("To delete a mod")));
    }

    // Mods come out in any order: the topic says so, and what stays.
    void readme_uninstallingSaysAnyOrder() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        ReadmeWindow& r = open<ReadmeWindow>(w, w.readmeItem);
        clickTopic(r, QStringLiteral("Uninstalling"));
        const QString text = shownText(r.topicText);
        QVERIFY2(!text.contains(QStringLiteral("reverse order")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("may be uninstalled in any order")));
        QVERIFY(text.contains(QStringLiteral("stays as that later mod has it")));
        QVERIFY2(r.topicText->heightForWidth(r.topicText->width()) <= r.topicText->height(),
                 qPrintable(QString::number(r.topicText->heightForWidth(r.topicText->width()))));
    }

    void readme_showsDoubledAmpersandsOnce() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        ReadmeWindow& r = open<ReadmeWindow>(w, w.readmeItem);
        clickTopic(r, QStringLiteral("ModInfo.txt file"));
        QVERIFY(captionOf(r.topicText).contains(QStringLiteral("(&&), write two in a row (&&&&)")));
        QVERIFY(shownText(r.topicText).contains(QStringLiteral("(&), write two in a row (&&)")));
    }

    void readme_mailLinkOpensANewMessage() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        ReadmeWindow& r = open<ReadmeWindow>(w, w.readmeItem);
        clickTopic(r, QString::fromLatin1(ReadmeWindow::BugReportTitle));
        QTest::mouseClick(r.emailLabel, Qt::RightButton);
        QVERIFY(f.shell.opened.empty());
        QTest::mouseClick(r.emailLabel, Qt::LeftButton);
        QCOMPARE(f.shell.opened,
                 std::vector<std::string>{std::string("mailto:") + maintainerAddress()});
        QVERIFY(r.isVisible());
        QVERIFY(w.readmeItem->isChecked());
    }

    // Labels cut their text off; every fixed text must fit its label in the
    // application font.
    void textsFitTheirLabels() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        ReadmeWindow& r = open<ReadmeWindow>(w, w.readmeItem);
        for (int i = 0; i < r.topicList->count(); ++i) {
            r.topicList->setCurrentRow(i);
            QVERIFY2(r.topicText->heightForWidth(r.topicText->width()) <= r.topicText->height(),
                     qPrintable(r.topicList->item(i)->text()));
        }
        const QFontMetrics plain(r.topicText->font());
        const QString lead = ReadmeWindow::bugReportLead();
        // Its last word ends before the link; the address under it starts
        // no earlier than the link.
        QVERIFY(plain.horizontalAdvance(lead.trimmed() + ' ') <= 200);
        QVERIFY(plain.horizontalAdvance(lead) >= 200);
        QVERIFY(r.emailLabel->sizeHint().width() <= r.emailLabel->width());

        AboutDialog& a = open<AboutDialog>(w, w.aboutItem);
        QVERIFY(a.descriptionLabel->heightForWidth(a.descriptionLabel->width()) <=
                a.descriptionLabel->height());
        for (const QLabel* label : {a.titleLabel, a.versionLabel}) {
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        }
        ChangesDialog& c = open<ChangesDialog>(w, w.changesItem);
        for (const QLabel* label : c.changeLines) {
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
            // The font's line is a pixel taller than the label; its glyphs are not.
            const QFontMetrics metrics = label->fontMetrics();
            QVERIFY(metrics.ascent() + metrics.tightBoundingRect(label->text()).bottom() <
                    label->height());
        }
    }

    void about_namesTheProgramAndItsVersion() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        AboutDialog& a = open<AboutDialog>(w, w.aboutItem);
        QVERIFY(w.aboutItem->isChecked());
        QCOMPARE(a.windowTitle(), QStringLiteral("About Pellor"));
        QCOMPARE(a.size(), QSize(382, 214));
        QCOMPARE(a.titleLabel->text(), QStringLiteral("Name: Star Trek: Armada II Pellor"));
        QCOMPARE(a.versionLabel->text(), QStringLiteral("Version 0.6.3"));
        QCOMPARE(versionText({1, 10, 0}), QStringLiteral("Version 1.10.0"));
        QVERIFY(shownText(a.descriptionLabel)
                    .startsWith(QStringLiteral(
                        "Pellor is a program that allows you to install, uninstall, and compare "
                        "compatability of mods")));
        QVERIFY(!a.iconPicture->pixmap().isNull());
        QCOMPARE(a.lineShadow->geometry(), QRect(6, 163, 372, 1));
        QCOMPARE(a.lineHighlight->geometry(), QRect(6, 164, 372, 2));
        QVERIFY(a.okButton->isDefault());
    }

    void about_closesOnEnterEscAndOk_data() {
        QTest::addColumn<int>("key"); // 0: a click on OK
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
        QTest::newRow("OK") << 0;
    }
    void about_closesOnEnterEscAndOk() {
        QFETCH(int, key);
        MainWindowFixture f;
        MainWindow& w = f.start();
        AboutDialog& a = open<AboutDialog>(w, w.aboutItem);
        if (key == 0) {
            QTest::mouseClick(a.okButton, Qt::LeftButton);
        } else {
            // The button holds the focus; the key reaches the window from there.
            QTest::keyClick(a.okButton, Qt::Key(key));
        }
        QVERIFY(!w.aboutItem->isChecked());
        QVERIFY(openWindows<AboutDialog>(w).isEmpty());
    }

    void secondOpenBringsTheSameWindowForward() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        for (QAction* item : {w.aboutItem, w.readmeItem, w.changesItem}) {
            item->trigger();
            item->trigger();
            QVERIFY(item->isChecked());
        }
        QCOMPARE(openWindows<AboutDialog>(w).size(), 1);
        QCOMPARE(openWindows<ReadmeWindow>(w).size(), 1);
        QCOMPARE(openWindows<ChangesDialog>(w).size(), 1);
        // Closing one leaves the others' marks alone.
        openWindows<AboutDialog>(w).front()->close();
        QVERIFY(!w.aboutItem->isChecked());
        QVERIFY(w.readmeItem->isChecked());
        QVERIFY(w.changesItem->isChecked());
    }

    void changes_listsTheChangeLines() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        ChangesDialog& c = open<ChangesDialog>(w, w.changesItem);
        QVERIFY(w.changesItem->isChecked());
        QCOMPARE(c.windowTitle(), QStringLiteral("Changes from last release"));
        QCOMPARE(c.size(), QSize(417, 353));
        QCOMPARE(c.versionLabel->text(), QStringLiteral("Version 0.6.3"));
        for (int n = 1; n <= ChangesDialog::LineCount; ++n) {
            const QLabel* label = c.changeLines.at(static_cast<std::size_t>(n - 1));
            QCOMPARE(label->objectName(), QStringLiteral("lblChanges%1").arg(n));
            QCOMPARE(label->geometry(), QRect(8, 28 + 16 * (n - 1), 401, 13));
            QVERIFY(label->text().startsWith(QStringLiteral("- ")));
        }
        QCOMPARE(c.changeLines.front()->text(),
                 QStringLiteral("- Added Armada II program to launch menu"));
        QCOMPARE(c.changeLines.at(5)->text(),
                 QStringLiteral("- Added hand icon in the email hyperlink"));
        QCOMPARE(c.changeLines.back()->text(),
                 QStringLiteral("- Put in an error handler to the compatability checker"));
        // The right button's pointer tracking in the mod list went; its line too.
        for (const QLabel* label : c.changeLines) {
            QVERIFY2(!label->text().contains(QStringLiteral("mouse tracking")),
                     qPrintable(label->text()));
        }

        // Neither Enter nor Esc closes it; OK does.
        QTest::keyClick(c.okButton, Qt::Key_Return);
        QTest::keyClick(c.okButton, Qt::Key_Escape);
        QVERIFY(c.isVisible());
        QTest::mouseClick(c.okButton, Qt::LeftButton);
        QVERIFY(!w.changesItem->isChecked());
        QVERIFY(openWindows<ChangesDialog>(w).isEmpty());
    }
};

QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
