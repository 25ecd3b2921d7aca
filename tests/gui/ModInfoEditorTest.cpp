// SPDX-License-Identifier: GPL-3.0-or-later
// The ModInfo editor: opening, choosing a mod, the preview, writing the file.
#include "windows/ModInfoEditor.h"

#include "GuiSupport.h"
#include "support/TempPrefix.h"
#include "ui/Captions.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>
#include <QTextDocument>

using namespace pellor;
using namespace pellor::test;

namespace {

// The main panel and the editor's preview must both show this text for a mod without a
// ModInfo.txt, so one constant serves checks on either window.
const QString NotFound = QStringLiteral("(File 'ModInfo.txt' not found)");

// The preview labels hold HTML, so the text goes through a QTextDocument to get what a reader
// sees: entities are decoded and tags dropped. The main window's labels are read with captionOf
// instead.
QString shown(const QLabel* label) {
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// Opens the editor as a user does, through the menu item, and then asks the window for it. The
// result can be null.
ModInfoEditor* openEditor(MainWindow& w) {
    w.editModInfoItem->trigger();
    ModInfoEditor* editor = w.modInfoEditor();
    // The wait's result is dropped on purpose: a window that does not become active within the
    // timeout does not by itself fail the test.
    if (editor) {
        (void)QTest::qWaitForWindowActive(editor);
    }
    return editor;
}

// Stands in for a user's pick from the drop-down. QComboBox emits activated() only for user
// interaction, so setCurrentIndex alone would not send it and the signal is emitted by hand.
void choose(ModInfoEditor* editor, const QString& mod) {
    const int index = editor->modChooser->findText(mod);
    // On failure QVERIFY2 returns from this helper only. The test is marked as failed, but the
    // caller carries on with its next line.
    QVERIFY2(index >= 0, qPrintable(mod));
    editor->modChooser->setCurrentIndex(index);
    emit editor->modChooser->activated(index);
}

// Expected lists are compared by position, so this order matters: author, description, version,
// other heading, other. toPlainText() turns non-breaking spaces into plain ones and gives line
// breaks as "\n"; tests that care about either use descriptionText(), otherText() or the file's
// bytes.
QStringList boxes(const ModInfoEditor* e) {
    return {e->authorEdit->text(), e->descriptionEdit->toPlainText(), e->versionEdit->text(),
            e->otherHeadingEdit->text(), e->otherEdit->toPlainText()};
}

// The box that Make must bring up for the given mod, together with the reply the scripted prompter
// gives to it. The whole text is compared, so a question naming the wrong mod fails the test.
ScriptedPrompter::Box question(PromptAnswer answer, const QString& mod = QStringLiteral("Alpha")) {
    return {QStringLiteral("Are you sure you want to make the ModInfo.txt file of the %1 mod?")
                .arg(mod),
            QStringLiteral("Make file?"), PromptIcon::Question, PromptButtons::YesNo, answer};
}

// Expected when Make is pressed while no mod is selected; it takes the place of the question, and
// nothing is asked after it.
const ScriptedPrompter::Box SelectAMod{QStringLiteral("Please select a mod."),
                                       QStringLiteral("Pellor"), PromptIcon::None,
                                       PromptButtons::Ok, PromptAnswer::Ok};

// Every byte a field line can hold (all but CR and LF), NUL and 0xA0
// included, after a first character that keeps the value from being blank.
std::string everyLineByte() {
    std::string bytes = "x";
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end. With the leading "x" the result is 255 bytes long: 1 + 256 - 2.
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            bytes += static_cast<char>(b);
        }
    }
    return bytes;
}

} // namespace

// Drives the editor together with a real main window over a temporary mods folder, with message
// boxes answered by a script. The usual path is to put mods in place, start the window, open the
// editor, select a mod, queue the expected boxes, press Make, and then compare the boxes, the
// preview, the main panel and the bytes on disk. Mods must exist before start() to be in the first
// listing, and boxes must be queued before the press that brings them up. Each test builds its own
// fixture, so no mod or queued answer carries over.
class ModInfoEditorTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this once, before the first test, so the application is prepared before any
    // window exists.
    void initTestCase() { prepareApplication(); }

    // Opening rebuilds the main list without a selection; Make then asks
    // for a mod until one is selected in the main list, which the editor
    // then names.
    void opening_clearsTheSelectionAndAsksForAMod() {
        MainWindowFixture f;
        f.modFile("Alpha", "ModInfo.txt", "Author: Ann\r\n");
        f.mod("Beta");
        // A plain file beside the mod folders must not be listed as a mod; the count of 2 below
        // would become 3.
        TempPrefix::writeFile(f.prefix.modsHost() / "loose.txt", "not a mod");
        MainWindow& w = f.start();
        // Starting selects the first mod. Without this check, the empty selection after opening
        // would prove nothing.
        QCOMPARE(w.selectedModText(), QStringLiteral("Alpha"));

        ModInfoEditor* e = openEditor(w);
        QVERIFY(e);
        QVERIFY(w.editModInfoItem->isChecked());
        QCOMPARE(e->windowTitle(), QStringLiteral("Edit ModInfo.txt file"));
        QCOMPARE(e->size(), QSize(510, 302));
        QCOMPARE(w.selectedModText(), QString());
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("(No mod selected)"));
        QCOMPARE(e->modChooser->count(), 2);
        QCOMPARE(e->modChooser->currentText(), QString());
        QCOMPARE(boxes(e), QStringList(5, QString()));
        // Queued before the click, because the box is shown and answered while the click is still
        // being handled.
        f.prompter.expect(SelectAMod);
        QTest::mouseClick(e->makeFileButton, Qt::LeftButton);
        verifyPrompter(f.prompter);

        // Selecting in the main list is enough for Make to move on from the reminder to the real
        // question.
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        // The main list fills the boxes and names the mod.
        QCOMPARE(e->authorEdit->text(), QStringLiteral("Ann"));
        QCOMPARE(e->modChooser->currentText(), QStringLiteral("Alpha"));
        f.prompter.expect(question(PromptAnswer::No));
        QTest::mouseClick(e->makeFileButton, Qt::LeftButton);
        verifyPrompter(f.prompter);
        QVERIFY(!std::filesystem::exists(f.mod("Beta") / "ModInfo.txt"));

        // One window, whose closing clears the mark.
        w.editModInfoItem->trigger();
        // Triggering the item while the editor is open must reuse the window, so the main window
        // still has exactly one such child.
        QCOMPARE(w.findChildren<ModInfoEditor*>().size(), 1);
        e->close();
        QVERIFY(!w.editModInfoItem->isChecked());
    }

    // The mods folder once showed at most its first 1,000 entries here.
    void activate_listsEveryMod() {
        MainWindowFixture f;
        // Counting from 1000 gives every name four digits, so sorting by name matches numeric
        // order and the last row, index 1004, is "Mod 2004". Names counted from 0 would put "Mod
        // 10" before "Mod 2".
        for (int i = 0; i < 1005; ++i) {
            f.mod("Mod " + std::to_string(1000 + i));
        }
        MainWindow& w = f.start();
        ModInfoEditor* e = openEditor(w);
        QCOMPARE(e->modChooser->count(), 1005);
        QCOMPARE(w.modList->count(), 1005);
        QCOMPARE(e->modChooser->itemText(1004), QStringLiteral("Mod 2004"));
    }

    void activate_withoutModsShowsThePlaceholderInTheMainListOnly() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        ModInfoEditor* e = openEditor(w);
        // The placeholder is a row of the main list but no mod, so the drop-down stays empty
        // rather than offering it as a choice.
        QCOMPARE(w.modNames(), QStringList{QStringLiteral("(No mods found.)")});
        QCOMPARE(e->modChooser->count(), 0);
    }

    // modChooser keeps what was typed; the main list replaces it.
    void choosing_keepsTypedTextsWhileTheMainListReplacesThem() {
        MainWindowFixture f;
        f.modFile("Alpha", "ModInfo.txt",
                  "Author: Ann\r\nDescription: First\r\nVersion: 1\r\nOther: o\r\n");
        f.modFile("Beta", "ModInfo.txt", "Author: Bob\r\nDescription: Second\r\n");
        MainWindow& w = f.start();
        ModInfoEditor* e = openEditor(w);

        QTest::keyClicks(e->authorEdit, QStringLiteral("Zed"));
        QCOMPARE(shown(e->makerValue), QStringLiteral("Zed")); // at every keystroke
        e->versionEdit->setText(QStringLiteral("   "));
        choose(e, QStringLiteral("Beta"));
        QCOMPARE(w.selectedModText(), QStringLiteral("Beta"));
        // Beta's values are not copied into the boxes here. The description box stays empty while
        // its preview shows "Second", because an empty box lets the selected mod's text through.
        QCOMPARE(boxes(e), (QStringList{QStringLiteral("Zed"), {}, QStringLiteral("   "), {}, {}}));
        QCOMPARE(shown(e->makerValue), QStringLiteral("Zed"));
        QCOMPARE(shown(e->descriptionValue), QStringLiteral("Second"));
        // Spaces only fall back to the panel.
        QCOMPARE(shown(e->versionValue), QStringLiteral("(File does not contain version number)"));
        // With no heading typed and none in the file, the preview uses "Other: " as the heading.
        QCOMPARE(shown(e->otherHeadingValue), QStringLiteral("Other: "));

        // The same change of mod made from the main list overwrites the boxes: "Zed" gives way to
        // "Ann" and the three spaces to "1".
        QVERIFY(w.selectMod(QStringLiteral("Alpha")));
        QCOMPARE(e->modChooser->currentText(), QStringLiteral("Alpha"));
        QCOMPARE(boxes(e), (QStringList{QStringLiteral("Ann"),
                                        QStringLiteral("First"),
                                        QStringLiteral("1"),
                                        {},
                                        QStringLiteral("o")}));
        QCOMPARE(shown(e->makerValue), QStringLiteral("Ann"));
        QCOMPARE(shown(e->otherHeadingValue), QStringLiteral("Other: "));

        // Clear empties the boxes but leaves the mod selected, so the preview falls back to
        // Alpha's own description.
        e->clearButton->click();
        QCOMPARE(boxes(e), QStringList(5, QString()));
        QCOMPARE(shown(e->descriptionValue), QStringLiteral("First"));
    }

    // A mod chosen in the main list after another was chosen here: the box
    // names it, the boxes hold its file's values (empty where it has none,
    // never the panel's placeholders), and Make asks for and writes it.
    void mainListChoice_isNamedShownAndWritten() {
        MainWindowFixture f;
        f.modFile("Alpha", "ModInfo.txt", "Author: Ann\r\nDescription: First\r\n");
        f.modFile("Beta", "ModInfo.txt", "Author: Bob\r\n");
        MainWindow& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ModInfoEditor* e = openEditor(w);
        e->modChooser->setFocus();
        // Nothing is selected at first, so the first Down reaches Alpha and the second Beta. Real
        // key presses make the combo box emit activated() itself, without the help of choose().
        QTest::keyClick(e->modChooser, Qt::Key_Down);
        QTest::keyClick(e->modChooser, Qt::Key_Down);
        QCOMPARE(e->modChooser->currentText(), QStringLiteral("Beta"));
        QCOMPARE(w.selectedModText(), QStringLiteral("Beta"));

        clickRow(w.modList, 0);
        QCOMPARE(w.selectedModText(), QStringLiteral("Alpha"));
        QCOMPARE(e->modChooser->currentText(), QStringLiteral("Alpha"));
        QCOMPARE(boxes(e),
                 (QStringList{QStringLiteral("Ann"), QStringLiteral("First"), {}, {}, {}}));
        QCOMPARE(shown(e->versionValue), QStringLiteral("(File does not contain version number)"));

        // Naming Alpha here shows that Make follows the latest selection, not the mod picked
        // earlier in the drop-down.
        f.prompter.expect(question(PromptAnswer::Yes, QStringLiteral("Alpha")));
        QTest::mouseClick(e->makeFileButton, Qt::LeftButton);
        verifyPrompter(f.prompter);
        // Fields the old file lacked are written too, as a label with an empty value. A blank line
        // separates the fields, and none follows the last.
        QCOMPARE(TempPrefix::readFile(f.mod("Alpha") / "ModInfo.txt"),
                 std::string("Author: Ann\r\n\r\nDescription: First\r\n\r\nVersion: \r\n\r\n"
                             "Other Heading: \r\n\r\nOther: \r\n"));
        QCOMPARE(TempPrefix::readFile(f.mod("Beta") / "ModInfo.txt"),
                 std::string("Author: Bob\r\n"));
    }

    // A file saved as UTF-8 or UTF-16 shows its texts, takes characters
    // cp1252 lacks, and is written back in its own encoding.
    void encodings_shownAndWrittenBack_data() {
        // The test body runs once for each row, with a new fixture each time. The encoding travels
        // as an int and is cast back to the enum when the encoder is made.
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::newRow("UTF-8") << int(QStringConverter::Utf8) << false;
        QTest::newRow("UTF-8 with its mark") << int(QStringConverter::Utf8) << true;
        QTest::newRow("UTF-16 LE") << int(QStringConverter::Utf16LE) << true;
        QTest::newRow("UTF-16 BE") << int(QStringConverter::Utf16BE) << true;
    }
    void encodings_shownAndWrittenBack() {
        QFETCH(int, encoding);
        QFETCH(bool, mark);
        // Builds the complete file for a given author, mark included. It supplies both the
        // starting file and the expected result, so the two can differ only in the author's name.
        const auto encode = [&](const QString& author) {
            // A new encoder for each call, since the mark is written only at the start of an
            // encoder's output; a shared one would leave it out of the second file.
            QStringEncoder encoder(static_cast<QStringConverter::Encoding>(encoding),
                                   mark ? QStringConverter::Flag::WriteBom
                                        : QStringConverter::Flag::Default);
            // Naming QByteArray makes the conversion happen here; with auto the variable would
            // hold the encoder's deferred result instead of bytes.
            const QByteArray bytes =
                encoder(QStringLiteral("Author: %1\r\n\r\nDescription: 日本 “x”\r\n\r\n"
                                       "Version: 2\r\n\r\nOther Heading: h\r\n\r\nOther: o\r\n")
                            .arg(author));
            // Keeps the zero bytes that UTF-16 puts beside each ASCII letter, as the length is
            // carried along rather than found by a terminator.
            return bytes.toStdString();
        };
        MainWindowFixture f;
        f.modFile("Wide", "ModInfo.txt", encode(QStringLiteral("Zoë")));
        MainWindow& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ModInfoEditor* e = openEditor(w);
        clickRow(w.modList, 0);
        QCOMPARE(boxes(e),
                 (QStringList{QStringLiteral("Zoë"), QStringLiteral("日本 “x”"),
                              QStringLiteral("2"), QStringLiteral("h"), QStringLiteral("o")}));
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("Zoë"));

        e->authorEdit->setFocus();
        // End puts the cursor behind the existing name, so the typed letter is appended: "Zoë"
        // becomes "Zoëā".
        QTest::keyClick(e->authorEdit, Qt::Key_End);
        // A letter cp1252 lacks, as a keyboard layout that has it types it.
        QTest::sendKeyEvent(QTest::Click, e->authorEdit, Qt::Key_unknown, QStringLiteral("ā"),
                            Qt::NoModifier);
        f.prompter.expect(question(PromptAnswer::Yes, QStringLiteral("Wide")));
        QTest::mouseClick(e->makeFileButton, Qt::LeftButton);
        verifyPrompter(f.prompter);
        QVERIFY(TempPrefix::readFile(f.mod("Wide") / "ModInfo.txt") ==
                encode(QStringLiteral("Zoëā")));
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("Zoëā"));
    }

    void answeringNo_writesNothing() {
        MainWindowFixture f;
        f.mod("Alpha");
        MainWindow& w = f.start();
        ModInfoEditor* e = openEditor(w);
        choose(e, QStringLiteral("Alpha"));
        e->authorEdit->setText(QStringLiteral("Ann"));
        f.prompter.expect(question(PromptAnswer::No));
        e->makeFileButton->click();
        verifyPrompter(f.prompter);
        QVERIFY(!std::filesystem::exists(f.mod("Alpha") / "ModInfo.txt"));
        // Declining costs the user nothing: the typed author stays in the box, and the panel still
        // reports the file as missing.
        QCOMPARE(e->authorEdit->text(), QStringLiteral("Ann"));
        QCOMPARE(captionOf(w.makerValue), NotFound);
    }

    // Nothing typed: the nine-line empty form, read back as the blank texts.
    void emptyForm_isWrittenAndReadBack() {
        MainWindowFixture f;
        f.mod("Alpha");
        MainWindow& w = f.start();
        ModInfoEditor* e = openEditor(w);
        choose(e, QStringLiteral("Alpha"));
        QCOMPARE(boxes(e), QStringList(5, QString()));
        QCOMPARE(shown(e->makerValue), NotFound);

        f.prompter.expect(question(PromptAnswer::Yes));
        e->makeFileButton->click();
        verifyPrompter(f.prompter);
        // Nine lines: five labels with empty values and four blank lines between them.
        QCOMPARE(TempPrefix::readFile(f.mod("Alpha") / "ModInfo.txt"),
                 std::string("Author: \r\n\r\nDescription: \r\n\r\nVersion: \r\n\r\n"
                             "Other Heading: \r\n\r\nOther: \r\n"));
        // The boxes get the file's values, the preview the panel's texts.
        QCOMPARE(boxes(e), QStringList(5, QString()));
        // The file now exists, so the panel changes from reporting a missing file to reporting the
        // missing field.
        QCOMPARE(captionOf(w.otherValue), QStringLiteral("(File does not contain Other)"));
        QCOMPARE(shown(e->versionValue), QStringLiteral("(File does not contain version number)"));
    }

    // "&&" previews as one "&" and reaches the file as typed; a line break
    // put in with Ctrl+Enter is written as one; plain Enter is the Make key.
    void ampersandsAndLineBreaks() {
        MainWindowFixture f;
        f.mod("Alpha");
        MainWindow& w = f.start();
        ModInfoEditor* e = openEditor(w);
        choose(e, QStringLiteral("Alpha"));
        e->authorEdit->setText(QStringLiteral("Tom && Jerry"));
        QCOMPARE(shown(e->makerValue), QStringLiteral("Tom & Jerry"));
        e->descriptionEdit->setFocus();
        QTest::keyClicks(e->descriptionEdit, QStringLiteral("one"));
        QTest::keyClick(e->descriptionEdit, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(e->descriptionEdit, QStringLiteral("two"));
        // The box holds the break as a single line feed; descriptionText() gives it as CR LF, the
        // form that goes into the file.
        QCOMPARE(e->descriptionText(), QStringLiteral("one\r\ntwo"));

        f.prompter.expect(question(PromptAnswer::Yes));
        QTest::keyClick(e->descriptionEdit, Qt::Key_Return);
        verifyPrompter(f.prompter);
        const std::string file = TempPrefix::readFile(f.mod("Alpha") / "ModInfo.txt");
        // The break is written as it is, with nothing to mark "two" as part of the description.
        QVERIFY(file.starts_with("Author: Tom && Jerry\r\n\r\nDescription: one\r\ntwo\r\n\r\n"));
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("Tom && Jerry"));
        // After writing, the boxes are filled from the file again. A value ends with its line
        // there, so only "one" comes back, although "two" is still in the file.
        QCOMPARE(e->descriptionEdit->toPlainText(), QStringLiteral("one"));

        // Enter in a single-line box presses Make as well.
        f.prompter.expect(question(PromptAnswer::No));
        QTest::keyClick(e->versionEdit, Qt::Key_Return);
        verifyPrompter(f.prompter);
    }

    // What the file holds comes back into it unchanged through the boxes:
    // values past the line edit's default length and every character of
    // the code page, the non-breaking space among them.
    void roundTrip_keepsEveryCharacterOfTheFile() {
        MainWindowFixture f;
        std::string longValue;
        // Each pass adds 255 bytes, so the loop stops after 157 passes at 40035, beyond the 32767
        // characters a QLineEdit accepts by default. A box left at that limit would cut the value
        // short.
        while (longValue.size() < 40000) {
            longValue += everyLineByte();
        }
        const std::string all = everyLineByte();
        // The last field ends in a space and two non-breaking spaces, so trimming on reading or
        // writing would show. The bytes also include the five codes to which cp1252 assigns no
        // character (81, 8D, 8F, 90 and 9D hex); they have to survive as well.
        const std::string file = "Author: " + longValue + "\r\n\r\nDescription: " + all +
                                 "\r\n\r\nVersion: " + longValue +
                                 "\r\n\r\nOther Heading: " + longValue + "\r\n\r\nOther: " + all +
                                 " \xA0\xA0\r\n";
        f.modFile("Alpha", "ModInfo.txt", file);
        f.mod("Beta");
        MainWindow& w = f.start();
        ModInfoEditor* e = openEditor(w);
        // Beta is selected first so that Up in the main list really changes the selection, from
        // row 1 to row 0, and thereby loads Alpha's texts into the boxes.
        choose(e, QStringLiteral("Beta"));
        // The main list's selection fills the boxes with the file's texts.
        w.modList->setFocus();
        QTest::keyClick(w.modList, Qt::Key_Up);
        QCOMPARE(w.selectedModText(), QStringLiteral("Alpha"));

        f.prompter.expect(question(PromptAnswer::Yes));
        QTest::mouseClick(e->makeFileButton, Qt::LeftButton);
        verifyPrompter(f.prompter);
        const std::string written = TempPrefix::readFile(f.mod("Alpha") / "ModInfo.txt");
        // The sizes go first because a mismatch prints two short numbers; the full comparison
        // could only print about 120,000 mostly unreadable characters.
        QCOMPARE(written.size(), file.size());
        QVERIFY(written == file);
    }

    // A non-breaking space typed into a multi-line box is written as one.
    void typedNonBreakingSpace_reachesTheFile() {
        MainWindowFixture f;
        f.mod("Alpha");
        MainWindow& w = f.start();
        ModInfoEditor* e = openEditor(w);
        choose(e, QStringLiteral("Alpha"));
        e->otherEdit->setFocus();
        QTest::keyClicks(e->otherEdit, QStringLiteral("10\u00A0km"));
        QTest::keyClick(e->otherEdit, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(e->otherEdit, QStringLiteral("\u00A0"));
        // The second line is nothing but a non-breaking space, so this also fails if such a line
        // is treated as blank or its space is made an ordinary one.
        QCOMPARE(e->otherText(), QStringLiteral("10\u00A0km\r\n\u00A0"));

        f.prompter.expect(question(PromptAnswer::Yes));
        QTest::mouseClick(e->makeFileButton, Qt::LeftButton);
        verifyPrompter(f.prompter);
        const std::string file = TempPrefix::readFile(f.mod("Alpha") / "ModInfo.txt");
        // In cp1252 the non-breaking space is the single byte A0. The last CR LF ends the field's
        // line and is not part of the typed text.
        QVERIFY2(file.ends_with("Other: 10\xA0km\r\n\xA0\r\n"), file.c_str());
    }

    // A failed write says why, under the program's title, and loses nothing.
    void failedWrite_warnsAndKeepsTheBoxes_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder gone") << "gone"
                                     << "Ann"
                                     << "Path not found";
        QTest::newRow("read-only file") << "readonly"
                                        << "Ann"
                                        << "File is read-only";
        // No fault is set on disk for this row. The write fails because U+4E2D has no place in
        // cp1252, and the warning must name that character's code.
        QTest::newRow("not in cp1252") << "" << QStringLiteral("Ann \u4E2D") << "U+4E2D";
    }
    void failedWrite_warnsAndKeepsTheBoxes() {
        QFETCH(QString, fault);
        QFETCH(QString, author);
        QFETCH(QString, reason);
        MainWindowFixture f;
        f.modFile("Alpha", "ModInfo.txt", "Author: Old\r\n");
        MainWindow& w = f.start();
        ModInfoEditor* e = openEditor(w);
        choose(e, QStringLiteral("Alpha"));
        e->authorEdit->setText(author);
        e->versionEdit->setText(QStringLiteral("2"));
        // The fault comes after the mod is chosen, so the editor has already accepted it and the
        // failure first appears when Make writes.
        if (fault == u"gone") {
            std::filesystem::remove_all(f.mod("Alpha"));
        } else if (fault == u"readonly") {
            TempPrefix::setReadOnly(f.mod("Alpha") / "ModInfo.txt");
        }
        f.prompter.expect(question(PromptAnswer::Yes));
        // The text is left empty because it differs from row to row. The prompter records that
        // difference as a failure, which is examined and removed below.
        f.prompter.expect({{}, QStringLiteral("Pellor"), PromptIcon::Warning, PromptButtons::Ok});
        e->makeFileButton->click();
        // The count is checked before back() is used, which needs at least one box to have been
        // shown.
        QCOMPARE(f.prompter.shown.size(), std::size_t{2});
        const auto& warning = f.prompter.shown.back();
        QVERIFY2(
            warning.text.startsWith(QStringLiteral("The file 'ModInfo.txt' could not be made: ")),
            qPrintable(warning.text));
        QVERIFY2(warning.text.contains(reason), qPrintable(warning.text));
        // The scripted warning had no text to compare; it was checked above.
        QCOMPARE(f.prompter.failures.size(), 1);
        QVERIFY(f.prompter.failures.front().contains(QStringLiteral("could not be made")));
        f.prompter.failures.clear();
        verifyPrompter(f.prompter);
        QVERIFY(e->isVisible());
        QCOMPARE(e->authorEdit->text(), author);
        QCOMPARE(e->versionEdit->text(), QStringLiteral("2"));
        // With the folder removed there is no file left to compare. In the other rows the old
        // bytes must be intact, so a failed write may not truncate the file first.
        if (fault != u"gone") {
            QCOMPARE(TempPrefix::readFile(f.mod("Alpha") / "ModInfo.txt"),
                     std::string("Author: Old\r\n"));
        }
    }

    // Another Pellor writing: the file stays as it was, the boxes keep
    // what was typed.
    void whileAnotherPellorWrites_writesNothing() {
        MainWindowFixture f;
        f.modFile("Alpha", "ModInfo.txt", "Author: Old\r\n");
        MainWindow& w = f.start();
        ModInfoEditor* e = openEditor(w);
        choose(e, QStringLiteral("Alpha"));
        e->authorEdit->setText(QStringLiteral("Ann"));
        // Held in a named variable so that it lasts until the test ends; a discarded result would
        // be destroyed before Make is pressed.
        const auto held = f.holdWriteLock();
        f.prompter.expect(question(PromptAnswer::Yes));
        // The refusal comes second: the user is still asked, and only after Yes does the write
        // find the lock taken.
        f.prompter.expect({QString::fromLatin1(MainWindowFixture::WriteLockRefusal),
                           QStringLiteral("Pellor"), PromptIcon::Warning, PromptButtons::Ok});
        QTest::mouseClick(e->makeFileButton, Qt::LeftButton);
        verifyPrompter(f.prompter);
        QVERIFY(e->isVisible());
        QCOMPARE(e->authorEdit->text(), QStringLiteral("Ann"));
        QCOMPARE(TempPrefix::readFile(f.mod("Alpha") / "ModInfo.txt"),
                 std::string("Author: Old\r\n"));
    }

    // A rescan while the editor is open refills modChooser, which names the
    // main list's selection still.
    void rescan_refillsTheDropDown() {
        MainWindowFixture f;
        f.mod("Alpha");
        MainWindow& w = f.start();
        ModInfoEditor* e = openEditor(w);
        choose(e, QStringLiteral("Alpha"));
        // Added after the window has started, so the lists learn of it through the rescan that
        // follows.
        f.mod("Beta");
        w.rescanModLibrary(RescanOptions::listOnly());
        QCOMPARE(e->modChooser->count(), 2);
        QCOMPARE(e->modChooser->itemText(1), QStringLiteral("Beta"));
        // Refilling a combo box loses its current entry, so the name has to be set again from the
        // main list's selection.
        QCOMPARE(e->modChooser->currentText(), QStringLiteral("Alpha"));
        QCOMPARE(w.selectedModText(), QStringLiteral("Alpha"));
    }
};

// Supplies main(), which creates the application object and runs the private slots as tests. The
// .moc file is included below because a Q_OBJECT class defined in a .cpp file needs its generated
// code in the same translation unit.
QTEST_MAIN(ModInfoEditorTest)
#include "ModInfoEditorTest.moc"
