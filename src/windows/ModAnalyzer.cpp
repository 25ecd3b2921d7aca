// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ModAnalyzer.h"

#include "core/AnalyzerFiles.h"
#include "core/FileSystemService.h"
#include "core/GameFolders.h"
#include "core/KnownFolders.h"
#include "core/ModLibrary.h"
#include "platform/CaseFold.h"
#include "platform/SoundPlayer.h"
#include "session/ModListModel.h"
#include "ui/Labels.h"
#include "ui/LineRowDelegate.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"
#include "ui/text/OdfTexts.h"
#include "windows/Pictures.h"
#include "windows/WindowContext.h"

#include <QAction>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidget>

namespace pellor {

namespace {

// The statistics labels, in the order of odfFields(): name, caption before
// a file is read, and what the value means.
struct OdfLabel {
    const char* name;
    const char* caption;
    const char* toolTip;
};
constexpr std::array<OdfLabel, OdfFieldCount> OdfLabels{{
    {"lblOdfUnitName", "unitName =", "Name of unit"},
    {"lblOdfRace", "race =", "Race unit is in"},
    {"lblOdfBuildTime", "BuildTime =", "How long it takes to build this unit"},
    {"lblOdfOfficerCost", "officerCost =", "Number of officers that this unit uses"},
    {"lblOdfCrewCost", "crewCost =", "Number of crew this unit uses"},
    {"lblOdfDilithiumCost", "dilithiumCost =", "How much dilithium this unit takes to build"},
    {"lblOdfMetalCost", "metalCost =", "How much metal this unit costs to build"},
    {"lblOdfLatinumCost", "latinumCost =", "How much latinum this unit costs to build"},
    {"lblOdfMaxHealth", "maxHealth =", "The maximum shield hit points"},
    {"lblOdfShieldRate", "shieldRate =", "How fast the shields recharge (points per second)"},
}};

} // namespace

namespace {

constexpr int KeyRole = Qt::UserRole;
// A file line's folder, as its Windows text.
constexpr int FolderRole = Qt::UserRole;

// The last four characters; a shorter name has no extension.
QString extensionOf(const QString& name) {
    return name.size() >= 4 ? name.right(4) : QString();
}

// The typed character of a key press, as the list's KeyPress sees it.
int characterCode(const QKeyEvent* key) {
    if (key->modifiers() & Qt::ControlModifier) {
        switch (key->key()) {
        case Qt::Key_V:
            return 22;
        case Qt::Key_C:
            return 3;
        case Qt::Key_D:
            return 4;
        default:
            break;
        }
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        return 13;
    }
    const QString text = key->text();
    return text.size() == 1 ? text.front().unicode() : 0;
}

} // namespace

ModAnalyzer::ModAnalyzer(WindowContext& context, AnalyzerState& state, QWidget* owner)
    : SecondaryWindow(owner, QStringLiteral("frmAnalyzer"), QStringLiteral("Analyze Mod Files"),
                      {ClientWidth, ClientHeight}),
      m_context(context), m_state(state) {

    folderHintLabel =
        makeLabel(this, QStringLiteral("lblSelectFolder"), qs(SelectFolderHint), {4, 4, 277, 17});

    // The statistics labels lie under the long list; the picture over them.
    for (std::size_t i = 0; i < OdfFieldCount; ++i) {
        const int top = 200 + 16 * static_cast<int>(i);
        const OdfLabel& l = OdfLabels[i];
        odfLabels[i] = makeLabel(this, QLatin1String(l.name), QLatin1String(l.caption),
                                 {288, top, 277, i == 0 ? 17 : 13});
        odfLabels[i]->setToolTip(QLatin1String(l.toolTip));
    }

    invalidPictureLabel = makeInvalidPictureLabel(this, qs(InvalidPicture), {288, 227, 277, 133});

    odfPicture = new QLabel(this);
    odfPicture->setObjectName(QStringLiteral("picImages"));
    odfPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    odfPicture->setFrameShape(QFrame::NoFrame);
    // Opaque: in a "stations" folder the statistics labels lie under it.
    odfPicture->setAutoFillBackground(true);
    odfPicture->setGeometry(PictureBox);
    odfPicture->hide();

    folderTree = new QTreeWidget(this);
    folderTree->setObjectName(QStringLiteral("TreeViewer"));
    folderTree->setGeometry(0, 24, 283, TreeHeight);
    folderTree->setHeaderHidden(true);
    folderTree->setColumnCount(1);
    folderTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    folderTree->setSelectionMode(QAbstractItemView::SingleSelection);
    folderTree->setIndentation(16);
    folderTree->setItemDelegate(new LineRowDelegate(folderTree));
    // A node click is a node becoming selected, by the mouse or the keys; not
    // the current node changing, which a mouse press does before it selects
    // and the tree's taking the focus does without selecting anything.
    connect(folderTree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (QTreeWidgetItem* node = selectedNode(); !m_building && node) {
            showFolder(node);
        }
    });
    // A click on the node that was selected already is a node click too.
    connect(folderTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (!m_building && item && item == m_selectedAtPress) {
            showFolder(item);
        }
    });

    fileList = new QListWidget(this);
    fileList->setObjectName(QStringLiteral("lstFiles"));
    fileList->setGeometry(285, 24, 283, ShortListHeight);
    fileList->setSortingEnabled(false);
    fileList->setSelectionMode(QAbstractItemView::SingleSelection);
    fileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fileList->setItemDelegate(new LineRowDelegate(fileList));
    fileList->setUniformItemSizes(true);
    connect(fileList, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_filling) {
            showSelectedFile();
        }
    });
    // A refill starts the list at its top; the list's own later layout can
    // only bring the bar back towards 0, which is no scroll by the user.
    connect(fileList->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_filling && value != 0) {
            m_listScrolled = true;
        }
    });

    fileMenu = new QMenu(this);
    fileMenu->setObjectName(QStringLiteral("menuLstFilesRight"));
    const auto addItem = [this](const char* name, const char* caption) {
        QAction* action = fileMenu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    openFileItem = addItem("menuLstFilesRightOpen", "&Open");
    removeFileItem = addItem("menuLstFilesRightRemove", "&Remove");
    copyFileItem = addItem("menuLstFilesRightCopy", "&Copy");
    pasteFileItem = addItem("menuLstFilesRightPaste", "&Paste");
    connect(openFileItem, &QAction::triggered, this, [this] { openSelectedFile(); });
    connect(removeFileItem, &QAction::triggered, this, [this] { removeSelectedFile(); });
    connect(copyFileItem, &QAction::triggered, this, [this] { copySelectedFile(); });
    connect(pasteFileItem, &QAction::triggered, this, [this] { pasteCopiedFile(false); });

    // The window's focus goes to its first control, the tree.
    setFocusProxy(folderTree);
    // Filters go in once every control they look at is there.
    odfPicture->installEventFilter(this);
    folderTree->viewport()->installEventFilter(this);
    fileList->installEventFilter(this);
    fileList->viewport()->installEventFilter(this);
    setListHeight(TreeHeight);
    connect(&m_context.mods(), &QAbstractItemModel::modelReset, this,
            &ModAnalyzer::followRebuiltModList);
}

// The scan rebuilt the mod list: an open analyzer follows it.
void ModAnalyzer::followRebuiltModList() {
    if (isVisible()) {
        rebuildFolderTree();
    }
}

QTreeWidgetItem* ModAnalyzer::addNode(QTreeWidgetItem* parent, const QString& key,
                                      const QString& text) {
    // A mod may be named like another node's key ("Mods", or "Ai" and a
    // position): such a key gets a suffix, so that every node is kept.
    QString unique = key;
    for (int n = 2; m_nodes.contains(unique); ++n) {
        unique = key + QStringLiteral("#") + QString::number(n);
    }
    // Without a parent the node stands alone until it is put into the tree.
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem();
    node->setText(0, text);
    node->setData(0, KeyRole, unique);
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    m_nodes.insert(unique, node);
    return node;
}

QString ModAnalyzer::nodeKey(const QTreeWidgetItem* node) {
    return node ? node->data(0, KeyRole).toString() : QString();
}

QTreeWidgetItem* ModAnalyzer::nodeByKey(const QString& key) const {
    return m_nodes.value(key, nullptr);
}

void ModAnalyzer::rebuildFolderTree() {
    m_building = true;
    folderTree->clear();
    m_nodes.clear();
    m_selectedAtPress = nullptr;
    m_filling = true;
    fileList->clear();
    m_filling = false;
    // The preview goes with the list it belonged to; an enlarged picture
    // stays, since its click is the way back to the tree and the list.
    if (!m_pictureEnlarged) {
        clearPreview();
    }
    setListHeight(TreeHeight);

    QTreeWidgetItem* root = addNode(nullptr, QStringLiteral("Mods"), QStringLiteral("mods"));
    folderTree->addTopLevelItem(root);
    if (isVisible()) {
        repaint();
    }
    const QStringList lines = m_context.mods().names();
    // The mods and their folders are built apart from the tree and go into
    // it in one insertion, not one by one. A known folder gets a node when
    // the mod holds it in any spelling, as an install takes its files: each
    // folder is read once from the mod's folder down, never looked up from
    // the drive (a lookup of each of the 78 folders that way made a refresh
    // with this window open thirty times as slow as one without).
    QList<QTreeWidgetItem*> modNodes;
    const FileSystemService& fs = m_context.fileSystem();
    const auto& folders = analyzerFolders();
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            break;
        }
        QTreeWidgetItem* mod = addNode(nullptr, line, line);
        modNodes.append(mod);
        const KnownFolderSpellings spellings =
            knownFolderSpellings(fs, modFolder(m_context.pellorDirectory(), ss(line)));
        const QString position = QString::number(modNodes.size() - 1);
        // Folder nodes of this mod by their path, for finding a parent.
        QHash<QString, QTreeWidgetItem*> byPath;
        for (std::size_t k = 0; k < folders.size(); ++k) {
            if (spellings[k].empty()) {
                continue;
            }
            const QString path = qs(folders[k]);
            const qsizetype sep = path.lastIndexOf(u'\\');
            QTreeWidgetItem* parent = sep >= 0 ? byPath.value(path.left(sep), nullptr) : mod;
            if (parent) {
                byPath.insert(path, addNode(parent, path + position, path.mid(sep + 1)));
            }
        }
    }
    root->addChildren(modNodes);
    m_building = false;
}

QTreeWidgetItem* ModAnalyzer::selectedNode() const {
    const QList<QTreeWidgetItem*> selected = folderTree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

QString ModAnalyzer::selectedNodeText() const {
    const QTreeWidgetItem* node = selectedNode();
    return node ? node->text(0) : QString();
}

void ModAnalyzer::showFolder(QTreeWidgetItem* node) {
    QStringList texts;
    for (const QTreeWidgetItem* n = node; n; n = n->parent()) {
        texts.prepend(n->text(0));
    }
    m_state.currentFolderPath = ss(texts.join(u'\\'));
    m_listScrolled = false;
    fillFileList();
}

std::string ModAnalyzer::folderText() const {
    return m_context.pellorDirectory() + "\\" + m_state.currentFolderPath;
}

std::string ModAnalyzer::selectedPath() const {
    const QListWidgetItem* item = fileList->currentItem();
    if (!item || !item->isSelected()) {
        return folderText() + "\\";
    }
    const QString folder = item->data(FolderRole).toString();
    return (folder.isEmpty() ? folderText() : ss(folder)) + "\\" + ss(item->text());
}

void ModAnalyzer::clearPreview() {
    odfPicture->hide();
    invalidPictureLabel->hide();
}

void ModAnalyzer::fillFileList() {
    clearPreview();
    setListHeight(TreeHeight);
    m_filling = true;
    fileList->clear();
    fileList->verticalScrollBar()->setValue(0);
    // Every spelling of a known folder ("odf\ships", "Odf\Ships"): each
    // line knows the folder its file is in.
    const FileSystemService& fs = m_context.fileSystem();
    const std::vector<MappedFolder> folders =
        analyzerFolderSpellings(fs, m_context.pellorDirectory(), m_state.currentFolderPath);
    std::vector<std::string> notListed;
    for (const AnalyzerFile& file : listAnalyzerFiles(fs, folders, &notListed)) {
        auto* item = new QListWidgetItem(qs(file.name), fileList);
        item->setData(FolderRole, qs(file.folder));
    }
    if (fileList->count() == 0) {
        fileList->addItem(qs(NoFilesFound));
    }
    m_filling = false;
    m_context.sayNotListed(notListed);
}

void ModAnalyzer::openFolderInFileBrowser() {
    if (m_state.currentFolderPath.empty()) {
        return;
    }
    // The desktop's file browser, through the shell's open action.
    m_context.openWithShell(folderText());
}

void ModAnalyzer::setListHeight(int height) {
    const bool filling = m_filling;
    // A list that grows may move its scroll bar; that is no scroll by the user.
    m_filling = true;
    fileList->resize(fileList->width(), height);
    m_filling = filling;
}

QString ModAnalyzer::selectedLine() const {
    const QListWidgetItem* item = fileList->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void ModAnalyzer::selectRow(int row) {
    if (row >= 0 && row < fileList->count()) {
        fileList->setCurrentRow(row);
    } else {
        fileList->setCurrentRow(-1);
        fileList->clearSelection();
    }
}

void ModAnalyzer::showSelectedFile() {
    const QString name = selectedLine();
    if (name.isEmpty() || name == qs(NoFilesFound)) {
        return;
    }
    odfPicture->hide();
    invalidPictureLabel->hide();
    for (QLabel* label : odfLabels) {
        label->clear();
    }
    const QString node = selectedNodeText();
    const QString extension = extensionOf(name);
    const bool odfView = (extension == QStringLiteral(".odf") && node == QStringLiteral("ships")) ||
                         node == QStringLiteral("stations");
    if (odfView) {
        const OdfFieldTexts texts =
            odfFieldTexts(readOdfFields(m_context.fileSystem(), selectedPath()));
        for (std::size_t i = 0; i < OdfFieldCount; ++i) {
            odfLabels[i]->setText(qs(texts[i]));
        }
        setListHeight(ShortListHeight);
    }
    const QString lower = extension.toLower();
    const bool picture = lower == QStringLiteral(".bmp") || lower == QStringLiteral(".jpg") ||
                         lower == QStringLiteral(".gif");
    if (picture) {
        odfPicture->clear();
        odfPicture->show();
        odfPicture->raise();
        // By content, and only the three formats of the preview.
        const QImage image =
            readPicture(m_context.fileSystem(), selectedPath(), PictureFormats::Preview);
        if (image.isNull()) {
            odfPicture->hide();
            invalidPictureLabel->show();
        } else {
            odfPicture->setPixmap(QPixmap::fromImage(image));
        }
        setListHeight(ShortListHeight);
    } else if (extension != QStringLiteral(".odf") && node != QStringLiteral("ships") &&
               node != QStringLiteral("stations")) {
        odfPicture->hide();
        setListHeight(TreeHeight);
    }
}

void ModAnalyzer::toggleEnlargedPicture() {
    if (!m_pictureEnlarged) {
        for (std::size_t i = 0; i < OdfFieldCount; ++i) {
            m_savedToolTips[i] = odfLabels[i]->toolTip();
            odfLabels[i]->setToolTip(QString());
        }
        const QSize size = odfPicture->pixmap().size();
        const QRect outer = frameGeometry();
        odfPicture->setGeometry(outer.width() / 2 - size.width() / 2,
                                outer.height() / 2 - size.height() / 2, size.width(),
                                size.height());
        odfPicture->raise();
        folderTree->hide();
        fileList->hide();
        m_pictureEnlarged = true;
    } else {
        for (std::size_t i = 0; i < OdfFieldCount; ++i) {
            odfLabels[i]->setToolTip(m_savedToolTips[i]);
        }
        odfPicture->setGeometry(PictureBox);
        folderTree->show();
        fileList->show();
        fileList->setFocus();
        m_pictureEnlarged = false;
    }
}

bool ModAnalyzer::folderListed() const {
    // fillFileList leaves at least its placeholder line; only the tree's
    // rebuild empties the list.
    return fileList->count() > 0;
}

bool ModAnalyzer::copiedFileThere() const {
    if (m_state.copiedFilePath.empty()) {
        return false;
    }
    const QString copied = qs(m_state.copiedFileName);
    for (const std::string& name :
         m_context.fileSystem().listNames(m_state.copiedFilePath, ListMode::FilesOnly)) {
        if (qs(name) == copied) {
            return true;
        }
    }
    return false;
}

void ModAnalyzer::openSelectedFile() {
    const QString line = selectedLine();
    if (line.isEmpty()) {
        return;
    }
    const std::string path = selectedPath();
    FileSystemService& fs = m_context.fileSystem();
    // Only a file named wholly in lower case plays here; any other name
    // goes to its associated program.
    if (extensionOf(line) == QStringLiteral(".wav")) {
        for (const std::string& stored : fs.listNames(path, ListMode::FilesOnly)) {
            if (qs(stored).toLower() != line) {
                continue;
            }
            const auto host = fs.mapper().toHost(path);
            if (SoundPlayer* sound = m_context.sound(); sound && host) {
                sound->playWave(*host);
            } else {
                m_context.prompter().beep();
            }
            return;
        }
    }
    m_context.openWithShell(path);
}

void ModAnalyzer::copySelectedFile() {
    const QString line = selectedLine();
    m_state.copiedFilePath = selectedPath();
    m_state.copiedFileName = ss(line);
}

void ModAnalyzer::showFailure(const QString& what, const std::string& reason) {
    m_context.prompter().message(what + QStringLiteral("\n\n") + qs(reason),
                                 QString::fromLatin1(Prompter::ProgramTitle), PromptIcon::Warning,
                                 PromptButtons::Ok);
}

void ModAnalyzer::pasteCopiedFile(bool fromKey) {
    // Only into the folder the list shows: before any node is clicked there
    // is none, and the remembered folder is not on the screen.
    if (!folderListed() || (fromKey && !copiedFileThere())) {
        return;
    }
    const auto lock =
        m_context.lockForWriting(WriteActivity::PasteFile, qs(m_state.currentFolderPath));
    if (!lock) {
        return;
    }
    const QString previous = selectedLine();
    const QString copied = qs(m_state.copiedFileName);
    bool exists = false;
    for (int i = 0; i < fileList->count(); ++i) {
        if (fileList->item(i)->text().compare(copied, Qt::CaseInsensitive) == 0) {
            exists = true;
        }
    }
    // The list may be older than the folders: they decide too, hidden files
    // included, so that a paste never replaces anything nor adds a second
    // file of one name in another spelling of the folder. It goes into the
    // first spelling (the node's own text when the folder has gone, which
    // names the failure).
    FileSystemService& fs = m_context.fileSystem();
    const std::vector<MappedFolder> folders =
        analyzerFolderSpellings(fs, m_context.pellorDirectory(), m_state.currentFolderPath);
    const std::string target = folders.empty() ? folderText() : folders.front().text;
    for (const MappedFolder& folder : folders) {
        exists = exists || !nameTakenInFolder(fs, folder.text, m_state.copiedFileName).empty();
    }
    if (exists) {
        m_context.prompter().message(QStringLiteral("File already exists."),
                                     QStringLiteral("File exists"), PromptIcon::Warning,
                                     PromptButtons::Ok);
    } else if (const Status copiedHere =
                   fs.copyFile(m_state.copiedFilePath, target + "\\" + ss(copied));
               !copiedHere) {
        showFailure(QStringLiteral("The file could not be pasted."), copiedHere.reason());
    }
    fillFileList();
    for (int i = 0; i < fileList->count(); ++i) {
        if (!previous.isEmpty() && fileList->item(i)->text() == previous) {
            selectRow(i);
            return;
        }
    }
    selectRow(-1);
}

void ModAnalyzer::removeSelectedFile() {
    const QString line = selectedLine();
    if (line.isEmpty()) {
        return;
    }
    const auto lock =
        m_context.lockForWriting(WriteActivity::RemoveFile, qs(m_state.currentFolderPath));
    if (!lock) {
        return;
    }
    if (const Status removed = deleteSingleFile(m_context.fileSystem(), selectedPath()); !removed) {
        showFailure(QStringLiteral("The file could not be removed."), removed.reason());
    }
    fillFileList();
    selectRow(-1);
}

bool ModAnalyzer::handleFileListKey(int code) {
    if (code == 22) {
        pasteCopiedFile(true);
        return true;
    }
    if (code != 3 && code != 4 && code != 13) {
        return false;
    }
    const QString line = selectedLine();
    if (line.isEmpty() || line == qs(NoFilesFound)) {
        return true;
    }
    if (code == 3) {
        copySelectedFile();
    } else if (code == 4) {
        removeSelectedFile();
    } else {
        openSelectedFile();
    }
    return true;
}

// Any button selects the row drawn under the pointer. Below the last line
// nothing is selected until the list has been scrolled; after that such a
// press leaves the selection as a list box does.
void ModAnalyzer::selectRowAt(const QPoint& pos) {
    const QModelIndex index = fileList->indexAt(pos);
    if (index.isValid()) {
        selectRow(index.row());
    } else if (!m_listScrolled) {
        selectRow(-1);
    }
}

void ModAnalyzer::handleFileListPress(Qt::MouseButton button, const QPoint& pos,
                                      const QPoint& globalPos) {
    selectRowAt(pos);
    const QString line = selectedLine();
    for (QAction* action : {removeFileItem, copyFileItem, openFileItem}) {
        action->setVisible(true);
        action->setEnabled(line != qs(NoFilesFound));
    }
    if (button != Qt::RightButton) {
        return;
    }
    // Paste only while the remembered file is still there under its name.
    if (!line.isEmpty()) {
        pasteFileItem->setEnabled(copiedFileThere());
        fileMenu->setDefaultAction(openFileItem);
        fileMenu->popup(globalPos);
    } else if (!m_state.copiedFilePath.empty() && folderListed()) {
        for (QAction* action : {removeFileItem, copyFileItem, openFileItem}) {
            action->setVisible(false);
        }
        pasteFileItem->setEnabled(copiedFileThere());
        fileMenu->setDefaultAction(nullptr);
        fileMenu->popup(globalPos);
    }
}

bool ModAnalyzer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == fileList && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = characterCode(key);
        const bool ours = code == 22 || code == 3 || code == 4 || code == 13;
        if (type == QEvent::ShortcutOverride) {
            // These keys belong to the list, never to a shortcut.
            if (ours) {
                event->accept();
                return true;
            }
            return false;
        }
        if (ours) {
            handleFileListKey(code);
            return true;
        }
        return false;
    }
    if (watched == fileList->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            fileList->setFocus(Qt::MouseFocusReason);
            handleFileListPress(mouse->button(), mouse->position().toPoint(),
                                mouse->globalPosition().toPoint());
            return true;
        }
        // The second press of a double-click: Open acts on the row under
        // the pointer, never on one selected before.
        if (type == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                fileList->setFocus(Qt::MouseFocusReason);
                selectRowAt(mouse->position().toPoint());
                openSelectedFile();
            }
            return true;
        }
        // The selection is the press rule's alone: no dragging it along.
        if (type == QEvent::MouseMove &&
            static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton) {
            return true;
        }
    }
    if (watched == folderTree->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            m_selectedAtPress = selectedNode();
        } else if (type == QEvent::MouseButtonDblClick) {
            openFolderInFileBrowser();
        }
    }
    if (watched == odfPicture && type == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        odfPicture->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        toggleEnlargedPicture();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pellor
