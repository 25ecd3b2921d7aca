#include "app/GameDirectoryDialog.h"

#include "app/DirListBox.h"
#include "app/MainWindow.h"
#include "app/Prompter.h"
#include "app/modMisc.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cctype>

namespace pellor {

GameDirectoryDialog::GameDirectoryDialog(MainWindow& main, bool atStartup)
    : QDialog(&main, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      m_main(main), m_atStartup(atStartup) {
    setObjectName(QStringLiteral("frmChangeA2Dir"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Change A2 Directory"));
    setFixedSize(ClientWidth, ClientHeight);
    setWindowIcon(main.windowIcon());

    lblChangeA2Info = new QLabel(this);
    lblChangeA2Info->setObjectName(QStringLiteral("lblChangeA2Info"));
    lblChangeA2Info->setGeometry(4, 4, 345, 69);
    lblChangeA2Info->setWordWrap(true);
    lblChangeA2Info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblChangeA2Info->setTextFormat(Qt::PlainText);
    lblCurrent = new QLabel(this);
    lblCurrent->setObjectName(QStringLiteral("lblCurrent"));
    lblCurrent->setGeometry(4, 84, 345, 17);
    lblCurrent->setTextFormat(Qt::PlainText);
    txtDir = new QLineEdit(this);
    txtDir->setObjectName(QStringLiteral("txtDir"));
    txtDir->setGeometry(4, 112, 345, 21);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(56, 140, 93, 33);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(156, 140, 93, 33);
    cmdCancel->setAutoDefault(false);
    cmdApply = new QPushButton(QStringLiteral("&Apply"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    cmdApply->setGeometry(256, 140, 93, 33);
    cmdApply->setAutoDefault(false);
    dirListBox = new DirListBox(main.fileSystem(), this);
    dirListBox->setObjectName(QStringLiteral("dirListBox"));
    dirListBox->setGeometry(4, 180, 345, 111);

    // The folder that holds the running program file is never the program
    // directory here, so the program directory stands for it.
    const QString drive = qs(main.pellorDirectory()).left(3);
    lblChangeA2Info->setText(
        QStringLiteral("Info: This is the directory that the mod(s) will be installed to. ") +
        drive +
        QStringLiteral("Program Files\\Activision\\Star Trek Armada II is the default one. Pellor "
                       "automatically detects where Armada II is installed, so only change this "
                       "if you know the directory is wrong or if you have another copy of A2 "
                       "that you want the mod(s) to be installed in. PS: It is case sensative."));
    lblCurrent->setText(qs(main.gameDirectory()));
    txtDir->setText(qs(main.gameDirectory()));
    txtDir->selectAll();
    if (noDirectory()) {
        startListAtDriveRoot();
    } else {
        dirListBox->setPath(main.gameDirectory());
    }
    cmdApply->setEnabled(false);

    connect(txtDir, &QLineEdit::textChanged, this, [this] { cmdApply->setEnabled(true); });
    connect(dirListBox, &DirListBox::pathChanged, this,
            [this](const QString& path) { txtDir->setText(path); });
    connect(cmdApply, &QPushButton::clicked, this, &GameDirectoryDialog::applyTypedDirectory);
    connect(cmdOK, &QPushButton::clicked, this, &GameDirectoryDialog::acceptTypedDirectory);
    connect(cmdCancel, &QPushButton::clicked, this, &GameDirectoryDialog::cancelDirectoryChange);
}

// Without a directory the list would be empty and the player would have to
// type a whole path: it shows the drive of the typed path, else C:.
void GameDirectoryDialog::startListAtDriveRoot() {
    std::string text = ss(txtDir->text());
    if (!text.empty() && text.front() == '/') {
        text = m_main.fileSystem().mapper().toWindows(text).value_or(std::string());
    }
    const bool onDrive = text.size() >= 2 && text[1] == ':' &&
                         std::isalpha(static_cast<unsigned char>(text[0])) &&
                         m_main.fileSystem().isFolder(text);
    if (!onDrive || !dirListBox->setPath(text.substr(0, 2) + "\\")) {
        dirListBox->setPath("C:\\");
    }
}

bool GameDirectoryDialog::noDirectory() const {
    return m_main.gameDirectory() == MainWindow::GameDirectoryNotFound;
}

GameDirectoryDialog::Acceptance GameDirectoryDialog::acceptText() {
    QString text = txtDir->text();
    if (text.endsWith(u'\\') || (text.startsWith(u'/') && text.endsWith(u'/'))) {
        text.chop(1);
        txtDir->setText(text);
    }
    // A host path separates with "/"; a Windows text with "\".
    const qsizetype cut = std::max(text.lastIndexOf(u'\\'),
                                   text.startsWith(u'/') ? text.lastIndexOf(u'/') : qsizetype(-1));
    const QString part = cut < 0 ? QString() : text.mid(cut + 1);
    if (part.isEmpty()) {
        m_main.prompter().beep();
        return Acceptance::Beeped;
    }
    const std::string candidate = ss(text);
    const QString found = qs(m_main.fileSystem().folderTest(candidate));
    if (candidate != m_main.gameDirectory() && part == found) {
        m_main.setGameDirectory(candidate);
        lblCurrent->setText(text);
        return Acceptance::Accepted;
    }
    return Acceptance::Refused;
}

void GameDirectoryDialog::applyTypedDirectory() {
    const Acceptance result = acceptText();
    if (result == Acceptance::Beeped) {
        return;
    }
    if (result == Acceptance::Accepted) {
        cmdApply->setEnabled(false);
    }
    if (!noDirectory()) {
        const std::string before = dirListBox->path();
        if (dirListBox->setPath(m_main.gameDirectory()) && dirListBox->path() != before) {
            txtDir->setText(qs(dirListBox->path()));
        }
    }
}

void GameDirectoryDialog::acceptTypedDirectory() {
    // A refused path leaves the dialog up; at start-up closing would end Pellor.
    if (acceptText() == Acceptance::Beeped || noDirectory()) {
        return;
    }
    close();
}

void GameDirectoryDialog::cancelDirectoryChange() {
    if (noDirectory()) {
        m_main.prompter().beep();
        return;
    }
    close();
}

// Every way of closing (the close box, Escape, OK, Cancel) ends here or in
// done(). Without a game directory the dialog stays, except at start-up,
// where closing it is the player's way out: Pellor ends.
void GameDirectoryDialog::closeEvent(QCloseEvent* event) {
    m_main.setWindowMenuCheck(WindowItem::ChangeA2Directory, false);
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
    m_main.setWindowMenuCheck(WindowItem::ChangeA2Directory, false);
    if (noDirectory()) {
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
        m_ending = true;
        m_main.endProcess();
    }
}

} // namespace pellor
