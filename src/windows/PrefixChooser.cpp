// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/PrefixChooser.h"

#include "core/GameLocation.h"
#include "platform/PathMapper.h"
#include "platform/PrefixFolders.h"
#include "ui/LineRowDelegate.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"
#include "ui/text/EngineTexts.h"
#include "windows/WindowContext.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <system_error>

namespace pellor {

namespace {

// Lists Wine prefixes and turns the player's choice into one prefixChosen signal. The constructor
// builds the widgets and calls fillList, which adds one row per entry of m_found, stores the
// entry's index in the row and selects the prefix in use. The Use button, a double click and Enter
// lead to useSelectedPrefix, while the other-folder button leads to useOtherFolder. Both end in
// choose, which looks up the Wine program in m_found, closes the window and emits. The folder
// texts are shortened for reading only; the choice itself goes by the stored index.
enum Column { LauncherColumn, PrefixColumn, GameColumn };
// Room between one column's longest text and the next column.
constexpr int ColumnGap = 10;

// A folder below the home folder as "~/...", as a player reads it in a
// terminal; the rest as it is.
QString shortHostText(const std::filesystem::path& path) {
    // The paths are compared part by part, not as text, so with the home folder /home/me the
    // folder /home/me2/wine does not count as lying below it.
    const std::filesystem::path home = homeFolder();
    const auto [homeEnd, pathAt] =
        std::mismatch(home.begin(), home.end(), path.begin(), path.end());
    // homeEnd at the end means that every part of the home folder matched. An empty home would
    // match any path and "/" any absolute one, so both are left out.
    if (!home.empty() && home != "/" && homeEnd == home.end()) {
        std::filesystem::path rest;
        for (auto part = pathAt; part != path.end(); ++part) {
            rest /= *part;
        }
        // With the home folder /home/me, /home/me/.wine leaves the rest .wine and gives "~/.wine";
        // the home folder itself leaves nothing and gives "~" with no slash.
        return rest.empty() ? QStringLiteral("~") : QStringLiteral("~/") + hostText(rest);
    }
    return hostText(path);
}

// The game folder as the game sees it, a Windows text in that prefix.
QString gameFolderText(const FoundPrefix& found) {
    if (found.gameFolder.empty()) {
        return QString::fromLatin1(PrefixChooser::GameNotFound);
    }
    // A folder that has no Windows text in this prefix is still shown, as its host path.
    if (const auto text = PathMapper(found.prefix).toWindows(found.gameFolder)) {
        return qs(*text);
    }
    return hostText(found.gameFolder);
}

} // namespace

// Both parameters are moved into members first, so the body must read m_current and m_found, not
// current and found. fillList comes last because it needs the list, its header and useButton.
PrefixChooser::PrefixChooser(WindowContext& context, QWidget* owner, std::vector<FoundPrefix> found,
                             std::filesystem::path current, FolderQuestion chooseFolder)
    : SecondaryWindow(owner, QStringLiteral("frmChoosePrefix"),
                      QStringLiteral("Choose Wine prefix"), {ClientWidth, ClientHeight}),
      m_context(context), m_found(std::move(found)), m_current(std::move(current)),
      m_chooseFolder(std::move(chooseFolder)) {

    foundHeading = new QLabel(QStringLiteral("Wine prefixes found on this computer:"), this);
    foundHeading->setObjectName(QStringLiteral("lblFound"));
    foundHeading->setGeometry(4, 4, ClientWidth - 8, 13);

    prefixList = new QTreeWidget(this);
    prefixList->setObjectName(QStringLiteral("lstPrefixes"));
    prefixList->setGeometry(0, 20, ClientWidth, 124);
    // The view does not take ownership of a delegate; the list as its parent deletes it.
    prefixList->setItemDelegate(new LineRowDelegate(prefixList));
    prefixList->setUniformRowHeights(true);
    prefixList->setRootIsDecorated(false);
    prefixList->setSelectionMode(QAbstractItemView::SingleSelection);
    prefixList->setTextElideMode(Qt::ElideMiddle);
    prefixList->setHeaderLabels({QStringLiteral("Launcher"), QStringLiteral("Prefix folder"),
                                 QStringLiteral("Game folder")});
    // The game column, the last one, takes whatever width the others leave, so fitColumns sets
    // only the first two.
    prefixList->header()->setStretchLastSection(true);
    prefixList->header()->setSectionsMovable(false);
    // The columns are fitted to the list and long folders shortened in the
    // middle: there is nothing to scroll to sideways.
    prefixList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    currentPrefixLabel = new QLabel(this);
    currentPrefixLabel->setObjectName(QStringLiteral("lblCurrentPrefix"));
    currentPrefixLabel->setGeometry(4, 152, ClientWidth - 8, 13);
    // Plain text keeps a folder name with characters such as "<" from being read as markup.
    currentPrefixLabel->setTextFormat(Qt::PlainText);
    currentPrefixLabel->setText(QStringLiteral("Pellor works on the prefix ") +
                                shortHostText(m_current));
    currentPrefixLabel->setToolTip(hostText(m_current));

    useButton = new QPushButton(QStringLiteral("&Use This Prefix"), this);
    useButton->setObjectName(QStringLiteral("cmdUse"));
    otherFolderButton = new QPushButton(QStringLiteral("&Other Folder..."), this);
    otherFolderButton->setObjectName(QStringLiteral("cmdOtherFolder"));
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    const int top = ClientHeight - 35;
    otherFolderButton->setGeometry(4, top, 120, 27);
    // Laid out from the right edge: Cancel starts at 640 - 4 - 84 = 552 and this button at 426, so
    // it ends at 546 with a gap of 6.
    useButton->setGeometry(ClientWidth - 4 - 84 - 6 - 120, top, 120, 27);
    cancelButton->setGeometry(ClientWidth - 4 - 84, top, 84, 27);
    connect(useButton, &QPushButton::clicked, this, &PrefixChooser::useSelectedPrefix);
    connect(otherFolderButton, &QPushButton::clicked, this, &PrefixChooser::useOtherFolder);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(prefixList, &QTreeWidget::itemSelectionChanged, this,
            [this] { useButton->setEnabled(!prefixList->selectedItems().isEmpty()); });
    connect(prefixList, &QTreeWidget::itemDoubleClicked, this, &PrefixChooser::useSelectedPrefix);

    fillList();
    prefixList->setFocus();
}

void PrefixChooser::fillList() {
    prefixList->clear();
    QTreeWidgetItem* currentItem = nullptr;
    for (std::size_t i = 0; i < m_found.size(); ++i) {
        const FoundPrefix& f = m_found[i];
        auto* item = new QTreeWidgetItem(prefixList);
        item->setText(LauncherColumn, qs(f.launcher));
        item->setText(PrefixColumn, shortHostText(f.prefix));
        item->setToolTip(PrefixColumn, hostText(f.prefix));
        item->setText(GameColumn, gameFolderText(f));
        // Where the game was found goes in the tooltip: the row keeps its
        // room for the folders.
        item->setToolTip(GameColumn, f.gameFolder.empty()
                                         ? QString()
                                         : hostText(f.gameFolder) + QStringLiteral("\nFound by: ") +
                                               qs(gameSourceText(gameSourceOf(f), f.launcher)));
        // The index into m_found, which useSelectedPrefix reads back. The texts would not do, as
        // they are shortened for display.
        item->setData(LauncherColumn, Qt::UserRole, static_cast<qulonglong>(i));
        // The first matching entry wins, should the same folder be listed twice.
        if (!currentItem && sameFolder(f.prefix, m_current)) {
            currentItem = item;
        }
    }
    if (currentItem) {
        prefixList->setCurrentItem(currentItem);
    }
    // Needed for the case without a match, where no row gets selected and no selection signal sets
    // the button.
    useButton->setEnabled(currentItem != nullptr);
    // Before the placeholder row below is added, so that its long text does not widen the launcher
    // column.
    fitColumns();
    if (m_found.empty()) {
        // Says so instead of an empty box; it cannot be chosen.
        auto* none = new QTreeWidgetItem(prefixList);
        none->setText(LauncherColumn, QStringLiteral("(No Wine prefixes found.)"));
        none->setFlags(Qt::NoItemFlags);
        none->setFirstColumnSpanned(true);
    }
}

// The launchers' names whole; the game folders whole while they take no
// more than half of the rest; the prefix folders what is left, shortened in
// the middle where they must be.
void PrefixChooser::fitColumns() {
    // Public in the base class: what the rows' delegate asks for.
    const QAbstractItemView* view = prefixList;
    // The header's text counts as well, so a column of short entries, or none, still shows its
    // title.
    const auto wanted = [this, view](int column) {
        return std::max(view->sizeHintForColumn(column),
                        prefixList->header()->sectionSizeHint(column)) +
               ColumnGap;
    };
    const int available = prefixList->width() - 2 * prefixList->frameWidth();
    const int launcher = wanted(LauncherColumn);
    const int rest = available - launcher;
    // With 550 left after the launchers, a game column that wants 200 gets it and the prefixes
    // 350; one that wants 400 is held to 275, and the prefixes get 275.
    const int game = std::min(wanted(GameColumn), rest / 2);
    prefixList->setColumnWidth(LauncherColumn, launcher);
    prefixList->setColumnWidth(PrefixColumn, rest - game);
}

void PrefixChooser::useSelectedPrefix() {
    const QList<QTreeWidgetItem*> selected = prefixList->selectedItems();
    if (selected.isEmpty()) {
        m_context.prompter().beep();
        return;
    }
    // The index stays valid because m_found is not changed after construction.
    const auto index = selected.front()->data(LauncherColumn, Qt::UserRole).toULongLong();
    choose(m_found.at(index).prefix);
}

void PrefixChooser::useOtherFolder() {
    // A question given to the constructor replaces the folder dialog, which starts at the prefix
    // in use. Either way an empty text means that the player cancelled, and the window stays open.
    const QString picked =
        m_chooseFolder ? m_chooseFolder(this)
                       : QFileDialog::getExistingDirectory(
                             this, QStringLiteral("Choose Wine prefix"), hostText(m_current));
    if (picked.isEmpty()) {
        return;
    }
    const std::filesystem::path folder = hostPath(picked);
    // The player may pick a folder inside a prefix; the prefix found is what gets chosen, not the
    // folder picked.
    const std::filesystem::path prefix = prefixAtOrAbove(folder);
    if (prefix.empty()) {
        // The window stays open after the message, so another folder can be tried.
        m_context.prompter().message(QStringLiteral("The folder ") + picked +
                                         QStringLiteral(" is no Wine prefix: neither it nor a "
                                                        "folder above it holds drive_c."),
                                     {}, PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    choose(prefix);
}

// Looks the prefix up even when it came from useOtherFolder: a folder picked by hand that is also
// in the list gets its launcher's Wine program. For any other folder wineBinary stays empty. The
// argument may refer into m_found, so this window has to outlive the signal.
void PrefixChooser::choose(const std::filesystem::path& prefix) {
    std::filesystem::path wineBinary;
    for (const FoundPrefix& f : m_found) {
        if (sameFolder(f.prefix, prefix)) {
            wineBinary = f.wineBinary;
            break;
        }
    }
    // Closed first: the owner's reload may open windows of its own.
    close();
    emit prefixChosen(prefix, wineBinary);
}

// Enter is the pressed button's, anywhere else Use's; Escape cancels.
void PrefixChooser::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With the focus on Cancel, Enter therefore cancels instead of choosing the selected
        // prefix.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
        } else if (useButton->isEnabled()) {
            useButton->click();
        } else {
            m_context.prompter().beep();
        }
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        SecondaryWindow::keyPressEvent(event);
    }
}

} // namespace pellor
