// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/GameDirectoryDialog.h"

#include "core/FileSystemService.h"
#include "core/GameLocation.h"
#include "platform/WinePrefixes.h"
#include "session/Session.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"
#include "windows/DirListBox.h"
#include "windows/SecondaryWindow.h"
#include "windows/WindowContext.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cctype>

namespace pellor {

GameDirectoryDialog::GameDirectoryDialog(WindowContext& context, QWidget* owner, bool atStartup)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      m_context(context), m_atStartup(atStartup) {
    setUpOwnedWindow(*this, owner, QStringLiteral("frmChangeA2Dir"),
                     QStringLiteral("Change A2 Directory"), {ClientWidth, ClientHeight});

    infoLabel = new QLabel(this);
    infoLabel->setObjectName(QStringLiteral("lblChangeA2Info"));
    infoLabel->setGeometry(4, 4, 345, 69);
    infoLabel->setWordWrap(true);
    infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    infoLabel->setTextFormat(Qt::PlainText);
    currentDirectoryLabel = new QLabel(this);
    currentDirectoryLabel->setObjectName(QStringLiteral("lblCurrent"));
    currentDirectoryLabel->setGeometry(4, 84, 345, 17);
    currentDirectoryLabel->setTextFormat(Qt::PlainText);
    directoryEdit = new QLineEdit(this);
    directoryEdit->setObjectName(QStringLiteral("txtDir"));
    directoryEdit->setGeometry(4, 112, 345, 21);
    okButton = new QPushButton(QStringLiteral("&OK"), this);
    okButton->setObjectName(QStringLiteral("cmdOK"));
    okButton->setGeometry(56, 140, 93, 33);
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    cancelButton->setGeometry(156, 140, 93, 33);
    cancelButton->setAutoDefault(false);
    applyButton = new QPushButton(QStringLiteral("&Apply"), this);
    applyButton->setObjectName(QStringLiteral("cmdApply"));
    applyButton->setGeometry(256, 140, 93, 33);
    applyButton->setAutoDefault(false);
    dirListBox = new DirListBox(context.fileSystem(), this);
    dirListBox->setObjectName(QStringLiteral("dirListBox"));
    dirListBox->setGeometry(4, 180, 345, 111);
    if (atStartup && HostHasWinePrefixes) {
        // Below the folder list, which gives up the room: the row of OK,
        // Cancel and Apply has none for a fourth button of this width.
        choosePrefixButton = new QPushButton(QStringLiteral("Choose &Wine prefix..."), this);
        choosePrefixButton->setObjectName(QStringLiteral("cmdChoosePrefix"));
        choosePrefixButton->setAutoDefault(false);
        const int height = 27;
        const int width = std::max(choosePrefixButton->sizeHint().width(), 140);
        dirListBox->setGeometry(4, 180, 345, 111 - height - 6);
        choosePrefixButton->setGeometry(4, ClientHeight - 4 - height, width, height);
        connect(choosePrefixButton, &QPushButton::clicked, this,
                &GameDirectoryDialog::prefixChooserRequested);
    }

    // The folder that holds the running program file is never the program
    // directory here, so the program directory stands for it.
    const QString drive = qs(context.pellorDirectory()).left(3);
    infoLabel->setText(
        QStringLiteral("Info: This is the directory that the mod(s) will be installed to. ") +
        drive +
        QStringLiteral("Program Files\\Activision\\Star Trek Armada II is the default one. Pellor "
                       "automatically detects where Armada II is installed, so only change this "
                       "if you know the directory is wrong or if you have another copy of A2 "
                       "that you want the mod(s) to be installed in. PS: It is case sensative."));
    currentDirectoryLabel->setText(qs(context.gameDirectory()));
    directoryEdit->setText(qs(context.gameDirectory()));
    directoryEdit->selectAll();
    if (noDirectory()) {
        startListAtDriveRoot();
    } else {
        dirListBox->setPath(context.gameDirectory());
    }
    applyButton->setEnabled(false);

    connect(directoryEdit, &QLineEdit::textChanged, this,
            [this] { applyButton->setEnabled(true); });
    connect(dirListBox, &DirListBox::pathChanged, this,
            [this](const QString& path) { directoryEdit->setText(path); });
    connect(applyButton, &QPushButton::clicked, this, &GameDirectoryDialog::applyTypedDirectory);
    connect(okButton, &QPushButton::clicked, this, &GameDirectoryDialog::acceptTypedDirectory);
    connect(cancelButton, &QPushButton::clicked, this, &GameDirectoryDialog::cancelDirectoryChange);
}

// Without a directory the list would be empty and the player would have to
// type a whole path: it shows the drive of the typed path, else C:.
void GameDirectoryDialog::startListAtDriveRoot() {
    std::string text = ss(directoryEdit->text());
    if (!text.empty() && text.front() == '/') {
        text = m_context.fileSystem().mapper().toWindows(text).value_or(std::string());
    }
    const bool onDrive = text.size() >= 2 && text[1] == ':' &&
                         std::isalpha(static_cast<unsigned char>(text[0])) &&
                         m_context.fileSystem().isFolder(text);
    if (!onDrive || !dirListBox->setPath(text.substr(0, 2) + "\\")) {
        dirListBox->setPath("C:\\");
    }
}

bool GameDirectoryDialog::noDirectory() const {
    return !m_context.session().gameDirectory();
}

GameDirectoryDialog::Acceptance GameDirectoryDialog::acceptText() {
    QString text = directoryEdit->text();
    if (text.endsWith(u'\\') || (text.startsWith(u'/') && text.endsWith(u'/'))) {
        text.chop(1);
        directoryEdit->setText(text);
    }
    // A host path separates with "/"; a Windows text with "\".
    const qsizetype cut = std::max(text.lastIndexOf(u'\\'),
                                   text.startsWith(u'/') ? text.lastIndexOf(u'/') : qsizetype(-1));
    const QString part = cut < 0 ? QString() : text.mid(cut + 1);
    if (part.isEmpty()) {
        m_context.prompter().beep();
        return Acceptance::Beeped;
    }
    const std::string candidate = ss(text);
    const QString found = qs(m_context.fileSystem().folderTest(candidate));
    if (candidate != m_context.gameDirectory() && part == found) {
        if (!holdsGame(m_context.fileSystem(), candidate) && !useWithoutGame(text)) {
            return Acceptance::Declined;
        }
        emit gameDirectoryChosen(candidate);
        currentDirectoryLabel->setText(text);
        return Acceptance::Accepted;
    }
    return Acceptance::Refused;
}

// An install writes the mod and the game's known folders into whatever
// folder this is (C:\windows, say): Enter keeps the dialog up.
bool GameDirectoryDialog::useWithoutGame(const QString& text) {
    QString windowsText = text;
    if (text.startsWith(u'/')) {
        if (const auto mapped = m_context.fileSystem().mapper().toWindows(hostPath(text))) {
            windowsText = qs(*mapped);
        }
    }
    return m_context.prompter().message(
               windowsText + QStringLiteral(" does not hold ") +
                   QLatin1String(GameProgramName.data(), GameProgramName.size()) +
                   QStringLiteral(". Use it anyway?"),
               {}, PromptIcon::Question, PromptButtons::YesNoDefaultNo) == PromptAnswer::Yes;
}

void GameDirectoryDialog::applyTypedDirectory() {
    const Acceptance result = acceptText();
    if (result == Acceptance::Beeped || result == Acceptance::Declined) {
        return;
    }
    if (result == Acceptance::Accepted) {
        applyButton->setEnabled(false);
    }
    if (!noDirectory()) {
        const std::string before = dirListBox->path();
        if (dirListBox->setPath(m_context.gameDirectory()) && dirListBox->path() != before) {
            directoryEdit->setText(qs(dirListBox->path()));
        }
    }
}

void GameDirectoryDialog::acceptTypedDirectory() {
    // A refused path leaves the dialog up; at start-up closing would end Pellor.
    const Acceptance result = acceptText();
    if (result == Acceptance::Beeped || result == Acceptance::Declined || noDirectory()) {
        return;
    }
    close();
}

// The beep applies at start-up too: there the close box ends the program, but this button does
// not.
void GameDirectoryDialog::cancelDirectoryChange() {
    if (noDirectory()) {
        m_context.prompter().beep();
        return;
    }
    close();
}

// Every way of closing (the close box, Escape, OK, Cancel) ends here or in
// done(). Without a game directory the dialog stays, except at start-up,
// where closing it is the player's way out: Pellor ends.
void GameDirectoryDialog::closeEvent(QCloseEvent* event) {
    // QDialog::closeEvent rejects a visible dialog, which runs done(), so one closing can send
    // this signal twice and receivers have to allow for it.
    emit closed();
    if (noDirectory()) {
        if (!m_atStartup) {
            event->ignore();
            return;
        }
        endProgram();
    }
    QDialog::closeEvent(event);
}

void GameDirectoryDialog::done(int result) {
    emit closed();
    if (noDirectory()) {
        // Leaving without QDialog::done keeps the dialog visible. Escape comes this way without a
        // close event.
        if (!m_atStartup) {
            return;
        }
        endProgram();
    }
    QDialog::done(result);
}

// The close box reaches both closeEvent and done(); Pellor ends once.
void GameDirectoryDialog::endProgram() {
    if (!m_ending) {
        // Set before the signal goes out, so a receiver that closes the dialog in turn does not
        // cause a second one.
        m_ending = true;
        emit endRequested();
    }
}

} // namespace pellor
