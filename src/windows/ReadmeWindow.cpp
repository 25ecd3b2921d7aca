// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ReadmeWindow.h"

#include "ui/Captions.h"
#include "ui/Strings.h"
#include "ui/WebAddresses.h"
#include "windows/WindowContext.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>

namespace pellor {

namespace {

// Where the texts speak of the host: the game through Wine on Linux, the
// program's own folder on Windows.
#ifdef _WIN32
#define PELLOR_README_WHERE                                                                        \
    "The mods folder is the folder named mods beside pellor.exe, such as C:\\Program "             \
    "Files\\Activision\\Pellor\\mods."
#define PELLOR_README_MODS_FOLDER "beside pellor.exe"
#define PELLOR_README_REGISTRY "it reads it from the registry, where the game's installer wrote it."
#define PELLOR_README_PREFIXES ""
#define PELLOR_README_BATCH "that starts the game from its own folder."
#else
#define PELLOR_README_WHERE                                                                        \
    "Here the game runs through Wine: the mods folder lies in the Wine prefix, at "                \
    "C:\\Program Files\\Activision\\Pellor\\mods. The prefix is the one given as pellor "          \
    "--prefix, else WINEPREFIX, else the one chosen with Manager, Choose Wine prefix..., else "    \
    "the one prefix a launcher keeps that holds the game, else ~/.wine."
#define PELLOR_README_MODS_FOLDER "C:\\Program Files\\Activision\\Pellor\\mods in the Wine prefix"
#define PELLOR_README_REGISTRY                                                                     \
    "it reads it from the registry of the Wine prefix, where the game's installer wrote it."
#define PELLOR_README_PREFIXES                                                                     \
    "\n\nFor a game in another Wine prefix, use Manager, Choose Wine prefix...: it lists the "     \
    "prefixes the launchers keep, and Other Folder... takes any other. The choice is remembered."
#define PELLOR_README_BATCH                                                                        \
    "that starts the game through Wine, in the chosen prefix: the Wine named by WINE, else the "   \
    "one the prefix's launcher uses, else wine."
#endif

// The texts follow the labels' caption rule: "&&" where an ampersand shows.
constexpr const char* TopicTexts[][2] = {
    {"Introduction",
     R"t(Pellor installs and uninstalls Armada II mods without any extra files. To add a mod, make a folder with the mod's name in the mods folder and put the mod's files into it just as they would go into the Armada II folder.

)t" PELLOR_README_WHERE},
    {"Putting a mod into Pellor",
     R"t(An example with a mod called Runabout addon:

1. Make a folder named Runabout addon in the mods folder ()t" PELLOR_README_MODS_FOLDER
     R"t(). Any name will do, but the mod's own name is the easiest to keep track of.
2. Put each file of the mod into the matching game folder inside it: fdestroy.odf goes into mods\Runabout addon\odf\ships, and fcruise1.sod into mods\Runabout addon\sod.)t"},
    {"Installing",
     R"t(Select the mod in the list and press the Install Mod button, or right-click the mod and choose Install Mod.

Every game file that the mod replaces is backed up first, into the mod's Backup folder (mods\Runabout Addon\Backup). An installed mod appears in the list of installed mods (see the topic 'Check currently installed mods' command). Installing a mod that is installed already asks whether to reinstall it. Cancel, beside the bar, or Esc stops an install and undoes it.)t"},
    {"Uninstalling",
     R"t(Select the mod and press the Uninstall Mod button. If the mod is not installed, a message says so and lets you stop or go on. The mod's files are deleted from the game folder, then the backed-up game files are put back.

Installed mods may be uninstalled in any order. A game file that a mod installed later replaced as well stays as that later mod has it, and the question before the uninstall says for how many files; it goes back to the game's own when that mod is uninstalled too.)t"},
    {"Removing",
     R"t(To delete a mod from the disk, select it in the list and press the Del key.

The command is also in the Mod, Current Mod menu (Remove mod) and in the right-click menu of the mod list.)t"},
    {"'Compatability checker'",
     R"t(The built-in compatibility checker (Mod, Check Compatability) compares two mods: open it, select two mods and press Check Compatability. It lists every file on which the two mods conflict, that is every file that both would put into the same place.

If the makers of two mods say that they are compatible, believe them.)t"},
    {"A2 Folder selection",
     R"t(Pellor finds the game's installation folder by itself: )t" PELLOR_README_REGISTRY R"t(

The folder can be overridden with Manager, Change A2 Directory. Do that only when you know that the detected folder is wrong.)t" PELLOR_README_PREFIXES},
    {"ModInfo.txt file",
     R"t(A mod can carry information in five fields: Author, Description, Version, Other and Other Heading, the heading of the Other field. Make a file ModInfo.txt in the mod's folder (Runabout Addon\ModInfo.txt) and write each field on its own line as the field name, a colon, a space and the value, with no line break in the value:
Author: Pellor
Description: Adds the runabouts seen on Deep Space 9 to the Federation.
Fields may stand in any order, on any line. To show an ampersand (&&), write two in a row (&&&&).)t"},
    {"'Edit ModInfo.txt file' command",
     R"t(Mod, Edit ModInfo.txt file opens a window in which you choose the mod and enter its information, with a live demo of how it will look.

A box left empty, or holding only spaces, makes the demo show the text that the details panel shows at that moment.)t"},
    {"ModPic.bmp file",
     R"t(A mod may carry a picture: a bitmap file named ModPic.bmp in the mod's folder. Without it, the picture's space closes up and the window keeps its plain size.

A picture of 457 (width) by 89 (height) pixels fills the space exactly. If the file is invalid or damaged, a text message appears in its place.)t"},
    {"Readme.txt file",
     R"t(The Mod, Current Mod menu (also reached by right-clicking the mod list) has View mod's readme. It opens the Readme.txt in the selected mod's top folder (for example in the folder mods\MyMod of the Pellor folder) with the desktop's default text editor.

Without a default text editor this does not work. When the mod has no such file, the command is greyed out.)t"},
    {"'Analyze Mod Files' command",
     R"t(Mod, Analyze Mod Files shows all mods of the mods folder and, under each, the folders that matter to the game. Clicking a folder lists its files.

A selected file can be copied with Ctrl+C. Double-clicking a ModInfo.txt opens it for editing.)t"},
    {"'Check currently installed mods' command",
     R"t(Manager, Check currently installed mods lists all installed mods, or "(No mods found.)" when there are none.

The window is small, so that it can stay in view beside the main window.)t"},
    {"Launch menu",
     R"t(The Launch menu has 6 items: Armada II, Armada II Directory, Pellor Directory, Armada Universe, Armada Fleet Command and ModCentral.

Armada II writes a batch program into the game folder )t" PELLOR_README_BATCH
     R"t( The two directory items open those folders in the file manager. The last three open those web sites in the web browser.)t"},
    {"Right click menu in analyzer",
     R"t(Right-clicking a file in the list of the analyzer window opens a menu with Open, Remove, Copy and Paste.

Copy remembers the file's path; Paste puts a copy of that file into another folder; Remove deletes the file from the disk; Open opens it with the program associated with its type (nothing opens when no program is).)t"},
};

#undef PELLOR_README_WHERE
#undef PELLOR_README_MODS_FOLDER
#undef PELLOR_README_REGISTRY
#undef PELLOR_README_PREFIXES
#undef PELLOR_README_BATCH

constexpr int LineHeight = 13;

// The address starts 200 pixels into the first line, where emailLabel lies
// over it; the spaces carry the lead up to there.
constexpr const char* BugReportLeadText = "Please send bug reports and suggestions to  ";
constexpr const char* BugReportRest =
    "\n\nA bug report helps most when it says what you were doing, what the program did or "
    "did not do, and whether it happens again when you do the same.";

} // namespace

std::vector<ReadmeWindow::Topic> ReadmeWindow::topics() {
    std::vector<Topic> list;
    for (const auto& topic : TopicTexts) {
        list.push_back({QString::fromUtf8(topic[0]), QString::fromUtf8(topic[1])});
    }
    list.push_back({QString::fromLatin1(BugReportTitle),
                    bugReportLead() + QString::fromUtf8(maintainerAddress()) +
                        QString::fromUtf8(BugReportRest)});
    return list;
}

QString ReadmeWindow::bugReportLead() {
    return QString::fromUtf8(BugReportLeadText);
}

ReadmeWindow::ReadmeWindow(WindowContext& context, QWidget* owner)
    : SecondaryWindow(owner, QStringLiteral("frmReadme"), QStringLiteral("View Readme"),
                      {ClientWidth, ClientHeight}),
      m_context(context), m_topics(topics()) {

    topicList = new QListWidget(this);
    topicList->setObjectName(QStringLiteral("lstChoices"));
    topicList->setGeometry(4, 4, 413, 108);
    topicList->setSelectionMode(QAbstractItemView::SingleSelection);

    topicText = new QLabel(this);
    topicText->setObjectName(QStringLiteral("lblDisplay"));
    topicText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    topicText->setWordWrap(true);
    topicText->setGeometry(4, 116, 415, 107);

    emailLabel = new QLabel(this);
    emailLabel->setObjectName(QStringLiteral("lblEmail"));
    emailLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Laid out as topicText's first line, so that the address sits on its
    // baseline and the underline inside the label.
    setMnemonicCaption(emailLabel, QString::fromUtf8(maintainerAddress()));
    setLineHeight(emailLabel, LineHeight);
    emailLabel->setGeometry(204, 116, 141, 13);
    QFont underlined = emailLabel->font();
    underlined.setUnderline(true);
    emailLabel->setFont(underlined);
    QPalette link = emailLabel->palette();
    link.setColor(QPalette::WindowText, QColor(0, 0, 255));
    emailLabel->setPalette(link);
    // Opaque, so that it hides the address as topicText draws it.
    emailLabel->setAutoFillBackground(true);
    emailLabel->setCursor(Qt::PointingHandCursor);
    emailLabel->installEventFilter(this);
    emailLabel->hide();
    emailLabel->raise();

    for (const Topic& topic : m_topics) {
        topicList->addItem(topic.title);
    }
    connect(topicList, &QListWidget::currentRowChanged, this, &ReadmeWindow::showChosenTopic);
    topicList->setCurrentRow(0);
}

void ReadmeWindow::showChosenTopic() {
    emailLabel->hide();
    const QListWidgetItem* item = topicList->currentItem();
    if (!item) {
        return;
    }
    for (const Topic& topic : m_topics) {
        if (topic.title == item->text()) {
            setMnemonicCaption(topicText, topic.text);
            setLineHeight(topicText, LineHeight);
            if (topic.title == QLatin1String(BugReportTitle)) {
                emailLabel->show();
            }
            return;
        }
    }
}

// A mail program that is not there simply does not open; nothing is said.
void ReadmeWindow::writeToAuthor() {
    m_context.openWithShell("mailto:" + ss(captionOf(emailLabel)));
}

bool ReadmeWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == emailLabel && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            emailLabel->rect().contains(mouse->position().toPoint())) {
            writeToAuthor();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pellor
