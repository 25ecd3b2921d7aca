// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ModInfoEditor.h"

#include "core/ModInfo.h"
#include "core/ModLibrary.h"
#include "session/ModListModel.h"
#include "session/Session.h"
#include "ui/Captions.h"
#include "ui/Labels.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"
#include "windows/WindowContext.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>
#include <limits>

namespace pellor {

namespace {

// Places the box in its parent's coordinates, and the parent owns it from here on. The name is
// read as Latin-1 and becomes the object name.
QLineEdit* makeLine(QWidget* parent, const char* name, QRect place) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(place);
    // A value is one line of the file, of any length: the default limit
    // would cut a long one on its way back.
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

// The box's text with every character as it stands: toPlainText would turn
// non-breaking spaces into plain ones. Only the document's own paragraph and
// line separators, which no ModInfo.txt character can be, are line breaks.
QString rawText(const QPlainTextEdit* box) {
    QString text = box->document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            c = u'\n';
        }
    }
    return text;
}

QPlainTextEdit* makeMultiLine(QWidget* parent, const char* name, QRect place) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(place);
    // Tab moves on to the next box instead of being typed, so a tab gets into the text only by
    // other means, such as pasting.
    box->setTabChangesFocus(true);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return box;
}

// Blank as the panel means it: empty or spaces only (a tab is text).
bool isBlank(const QString& text) {
    // An empty text passes because all_of is true for an empty range. A line break counts as text:
    // three spaces are blank, while a space followed by "\n" is not.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
}

// The boxes keep line breaks as "\n"; the file has CR LF lines.
QString withCrLf(QString text) {
    // Expects bare "\n" only. Run on text that already has CR LF, it would give CR CR LF, so it is
    // applied once, as a text leaves the boxes.
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// Qt has separate codes for the main Enter key and the one on the keypad, and both must count.
bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

ModInfoEditor::ModInfoEditor(WindowContext& context, QWidget* owner)
    : SecondaryWindow(owner, QStringLiteral("frmEditModInfo"),
                      QStringLiteral("Edit ModInfo.txt file"), {ClientWidth, ClientHeight}),
      m_context(context), m_modNames(context.mods()) {

    editGroup = new QGroupBox(QStringLiteral("Edit"), this);
    editGroup->setObjectName(QStringLiteral("Frame1"));
    editGroup->setGeometry(4, 4, 297, 253);

    authorLabel = makeLabel(editGroup, "lblAuthor", QStringLiteral("Author:"), {12, 36, 77, 13});
    authorEdit = makeLine(editGroup, "txtAuthor", {92, 32, 185, 21});
    descriptionLabel =
        makeLabel(editGroup, "lblDescription", QStringLiteral("Description:"), {12, 76, 77, 13});
    descriptionEdit = makeMultiLine(editGroup, "txtDescription", {92, 72, 189, 49});
    otherHeadingLabel = makeLabel(editGroup, "lblOtherHeading", QStringLiteral("Other Heading:"),
                                  {12, 128, 77, 13});
    otherHeadingEdit = makeLine(editGroup, "txtOtherHeading", {92, 124, 81, 21});
    otherLabel = makeLabel(editGroup, "lblOther", QStringLiteral("Other:"), {12, 152, 77, 13});
    otherEdit = makeMultiLine(editGroup, "txtOther", {92, 148, 189, 61});
    versionLabel =
        makeLabel(editGroup, "lblVersion", QStringLiteral("Version:"), {12, 216, 77, 13});
    versionEdit = makeLine(editGroup, "txtVersion", {92, 212, 185, 21});

    // The panel's text block, 72 pixels higher, with its sizes and wrapping.
    static_cast<ModInfoLabels&>(*this) = makeModInfoLabels(this, {312, 24});

    makeFileButton = new QPushButton(QStringLiteral("&Make ModInfo.txt file"), this);
    makeFileButton->setObjectName(QStringLiteral("cmdMakeFile"));
    makeFileButton->setGeometry(4, 264, 165, 33);
    makeFileButton->setDefault(true);
    clearButton = new QPushButton(QStringLiteral("&Clear"), this);
    clearButton->setObjectName(QStringLiteral("cmdClear"));
    clearButton->setGeometry(176, 264, 81, 33);
    // Enter on a focused button presses that button, elsewhere the default.
    clearButton->setAutoDefault(true);
    modCaption = makeLabel(this, "Label1", QStringLiteral("Change mod:"), {428, 260, 65, 13});
    modChooser = new QComboBox(this);
    modChooser->setObjectName(QStringLiteral("cboMod"));
    modChooser->setGeometry(264, 276, 230, 21);
    modChooser->setEditable(false);
    modChooser->setModel(&m_modNames);
    // It names a mod only once the window is active (refreshModChoices).
    modChooser->setCurrentIndex(-1);

    connect(makeFileButton, &QPushButton::clicked, this, &ModInfoEditor::writeModInfoFile);
    connect(clearButton, &QPushButton::clicked, this, &ModInfoEditor::clearBoxes);
    connect(modChooser, &QComboBox::activated, this, &ModInfoEditor::showChosenMod);
    connect(authorEdit, &QLineEdit::textChanged, this, [this] { applyPreview(Field::Author); });
    connect(descriptionEdit, &QPlainTextEdit::textChanged, this,
            [this] { applyPreview(Field::Description); });
    connect(otherEdit, &QPlainTextEdit::textChanged, this, [this] { applyPreview(Field::Other); });
    connect(otherHeadingEdit, &QLineEdit::textChanged, this,
            [this] { applyPreview(Field::OtherHeading); });
    connect(versionEdit, &QLineEdit::textChanged, this, [this] { applyPreview(Field::Version); });
    descriptionEdit->installEventFilter(this);
    otherEdit->installEventFilter(this);

    connect(&m_context.mods(), &QAbstractItemModel::modelReset, this,
            &ModInfoEditor::nameSelectedMod);
    connect(&m_context.session(), &Session::selectedModChanged, this,
            &ModInfoEditor::nameSelectedMod);
    connect(&m_context, &WindowContext::panelFilled, this, &ModInfoEditor::copyPanelCaptions);
}

// Line breaks in the multi-line texts come out as "\n" here. The getters for the file add the CR,
// while the preview and showChosenMod use the text as it is.
QString ModInfoEditor::boxText(Field field) const {
    switch (field) {
    case Field::Author:
        return authorEdit->text();
    case Field::Description:
        return rawText(descriptionEdit);
    case Field::Other:
        return rawText(otherEdit);
    case Field::OtherHeading:
        return otherHeadingEdit->text();
    case Field::Version:
        return versionEdit->text();
    }
    return {};
}

// A changed text sets off applyPreview through the box's signal. A single-line box given the text
// it already holds sends no signal, so its preview is then left alone.
void ModInfoEditor::setBoxText(Field field, const QString& text) {
    switch (field) {
    case Field::Author:
        authorEdit->setText(text);
        break;
    case Field::Description:
        descriptionEdit->setPlainText(text);
        break;
    case Field::Other:
        otherEdit->setPlainText(text);
        break;
    case Field::OtherHeading:
        otherHeadingEdit->setText(text);
        break;
    case Field::Version:
        versionEdit->setText(text);
        break;
    }
}

// This getter and the four after it share one path: boxText reads the box, then withCrLf turns
// "a\nb" into "a\r\nb".
QString ModInfoEditor::authorText() const {
    return withCrLf(boxText(Field::Author));
}
QString ModInfoEditor::descriptionText() const {
    return withCrLf(boxText(Field::Description));
}
QString ModInfoEditor::versionText() const {
    return withCrLf(boxText(Field::Version));
}
QString ModInfoEditor::otherHeadingText() const {
    return withCrLf(boxText(Field::OtherHeading));
}
QString ModInfoEditor::otherText() const {
    return withCrLf(boxText(Field::Other));
}

// The preview shows the box's text, or the panel's while the box is blank.
void ModInfoEditor::applyPreview(Field field) {
    // The captions are fetched anew on each call, so the fallback belongs to the mod the panel
    // shows now, not to the one shown when typing began.
    const PanelCaptions panel = m_context.panelCaptions();
    QLabel* preview = nullptr;
    QString fallback;
    switch (field) {
    case Field::Author:
        preview = makerValue;
        fallback = panel.makerValue;
        break;
    case Field::Description:
        preview = descriptionValue;
        fallback = panel.descriptionValue;
        break;
    case Field::Other:
        preview = otherValue;
        fallback = panel.otherValue;
        break;
    case Field::OtherHeading:
        preview = otherHeadingValue;
        fallback = panel.otherHeadingValue;
        break;
    case Field::Version:
        preview = versionValue;
        fallback = panel.versionValue;
        break;
    }
    const QString text = boxText(field);
    setMnemonicCaption(preview, isBlank(text) ? fallback : text);
}

// The check keeps a hidden or closed editor from being brought forward by a late call.
void ModInfoEditor::giveFocusBack() {
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void ModInfoEditor::refreshModChoices() {
    if (!modChooser->currentText().isEmpty()) {
        return;
    }
    // Opened with no mod named, the editor starts from none: the main list
    // too selects nothing.
    m_context.session().clearSelection();
    m_context.session().reloadMods();
    for (Field field :
         {Field::Author, Field::Description, Field::Other, Field::OtherHeading, Field::Version}) {
        applyPreview(field);
    }
    giveFocusBack();
}

// Choosing a mod here keeps what was typed; the main list's selection (and
// so the panel and the preview's fallbacks) follows the choice.
void ModInfoEditor::showChosenMod(int index) {
    if (index < 0) {
        return;
    }
    // Both loops below walk this one array, so each kept text returns to the box it came from.
    const Field order[] = {Field::Author, Field::Description, Field::Other, Field::OtherHeading,
                           Field::Version};
    QStringList kept;
    for (Field field : order) {
        kept << boxText(field);
    }
    // The selection this causes can refill the panel during the emit, and copyPanelCaptions then
    // overwrites the boxes. If "Ann" was typed and the panel brings "Bob", the loop below puts
    // "Ann" back. A box that was empty is emptied again, and its preview falls back to the new
    // mod's text.
    emit modChosen(modChooser->itemText(index));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        setBoxText(order[i], kept[static_cast<qsizetype>(i)]);
    }
    giveFocusBack();
}

// Emptying a box lets its preview fall back to the panel's text. The chosen mod stays chosen and
// no file is touched.
void ModInfoEditor::clearBoxes() {
    for (Field field :
         {Field::Author, Field::Description, Field::Version, Field::OtherHeading, Field::Other}) {
        setBoxText(field, {});
    }
}

void ModInfoEditor::writeModInfoFile() {
    Prompter& prompter = m_context.prompter();
    const QString mod = m_context.selectedModText();
    // The file goes to the main list's selection, the mod modChooser names;
    // with none there would be no mod folder to write into.
    if (mod.isEmpty() || modChooser->currentText() != mod) {
        prompter.message(QStringLiteral("Please select a mod."), {}, PromptIcon::None,
                         PromptButtons::Ok);
        return;
    }
    const QString question =
        QStringLiteral("Are you sure you want to make the ModInfo.txt file of the ") + mod +
        QStringLiteral(" mod?");
    if (prompter.message(question, QStringLiteral("Make file?"), PromptIcon::Question,
                         PromptButtons::YesNo) != PromptAnswer::Yes) {
        return;
    }
    const auto lock = m_context.lockForWriting(WriteActivity::writeModInfo, mod);
    if (!lock) {
        giveFocusBack();
        return;
    }
    if (m_encodingMod != mod) {
        m_encoding =
            readModInfoFile(m_context.fileSystem(), m_context.pellorDirectory(), ss(mod)).encoding;
        m_encodingMod = mod;
    }
    const Status status = writeModInfo(m_context.fileSystem(), m_context.pellorDirectory(), ss(mod),
                                       ss(authorText()), ss(descriptionText()), ss(versionText()),
                                       ss(otherHeadingText()), ss(otherText()), m_encoding);
    if (!status) {
        // The boxes keep their texts so that nothing typed is lost.
        prompter.message(
            QStringLiteral("The file 'ModInfo.txt' could not be made: ") + qs(status.reason()),
            QString::fromLatin1(Prompter::ProgramTitle), PromptIcon::Warning, PromptButtons::Ok);
        giveFocusBack();
        return;
    }
    emit modInfoWritten();
    giveFocusBack();
}

// modChooser names the main list's selection, or nothing with none.
void ModInfoEditor::nameSelectedMod() {
    const QString mod = m_context.selectedModText();
    modChooser->setCurrentIndex(mod.isEmpty() ? -1 : m_context.mods().rowOf(mod));
}

// The main list showed a mod: the preview takes the panel's texts, the boxes
// the file's own values (empty where it has none; never the panel's
// placeholders, which Make would write as values).
void ModInfoEditor::copyPanelCaptions(const PanelCaptions& captions) {
    if (!isVisible()) {
        return;
    }
    nameSelectedMod();
    setMnemonicCaption(makerValue, captions.makerValue);
    setMnemonicCaption(descriptionValue, captions.descriptionValue);
    setMnemonicCaption(otherValue, captions.otherValue);
    setMnemonicCaption(otherHeadingValue, captions.otherHeadingValue);
    setMnemonicCaption(versionValue, captions.versionValue);
    const QString mod = m_context.selectedModText();
    const ModInfoFile file =
        readModInfoFile(m_context.fileSystem(), m_context.pellorDirectory(), ss(mod));
    m_encoding = file.encoding;
    m_encodingMod = mod;
    const auto value = [](const std::optional<std::string>& v) {
        return v ? qs(*v) : QString();
    };
    setBoxText(Field::Author, value(file.Author));
    setBoxText(Field::Description, value(file.Description));
    setBoxText(Field::Other, value(file.Other));
    setBoxText(Field::OtherHeading, value(file.OtherHeading));
    setBoxText(Field::Version, value(file.Version));
}

void ModInfoEditor::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event comes on losing activation as well as on gaining it, and the second test keeps
    // just the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        refreshModChoices();
    }
}

void ModInfoEditor::closeEvent(QCloseEvent* event) {
    // A closed editor follows nothing more.
    disconnect(&m_context, nullptr, this, nullptr);
    disconnect(&m_context.session(), nullptr, this, nullptr);
    disconnect(&m_context.mods(), nullptr, this, nullptr);
    SecondaryWindow::closeEvent(event);
}

void ModInfoEditor::keyPressEvent(QKeyEvent* event) {
    // Enter anywhere else in the window is the default button's.
    if (isEnter(event)) {
        // Going through click() gives the key the same path as the mouse. Keys arrive here only
        // when the focused widget has left them unhandled.
        makeFileButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// In the multi-line boxes Enter presses the default button too; Ctrl+Enter
// (or pasting) still puts a line break in.
bool ModInfoEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* box = qobject_cast<QPlainTextEdit*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (box && isEnter(key)) {
            // Tested as a bit, not for equality, because keypad Enter carries a modifier of its
            // own and Shift may be held too.
            if (key->modifiers() & Qt::ControlModifier) {
                box->insertPlainText(QStringLiteral("\n"));
            } else {
                makeFileButton->click();
            }
            // Reporting the key as handled keeps the box from adding its own line break on top.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pellor
