// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/OdfFields.h"
#include "windows/SecondaryWindow.h"

#include <QHash>
#include <QRect>
#include <QString>

#include <array>
#include <string>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace pellor {

class WindowContext;

// The analyzer's variables that outlive its window: the main window keeps
// them for the whole run, so that the current folder and the copied file are
// still there when the window is opened again.
struct AnalyzerState {
    std::string currentFolderPath; // node texts from the root down, joined by "\"
    std::string copiedFilePath;    // full path of the file remembered by Copy
    std::string copiedFileName;    // its name as the list showed it
};

// "Analyze Mod Files": the known game folders of every mod in a tree, the
// files of the clicked folder, unit statistics of ODF files, a picture
// preview, and open, copy, paste and remove on the files.
class ModAnalyzer : public SecondaryWindow {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 569;
    static constexpr int ClientHeight = 367;
    static constexpr int TreeHeight = 342;
    static constexpr int ShortListHeight = 173;
    static constexpr QRect PictureBox{288, 200, 277, 161};
    static constexpr const char* NoFilesFound = "(No files found.)";
    static constexpr const char* InvalidPicture = "File is not a valid bitmap or it is corrupted.";
    static constexpr const char* SelectFolderHint =
        "Please select a mod/folder to display a list of files in it.";

    // The window's Load: controls in their start state, the tree empty.
    ModAnalyzer(WindowContext& context, AnalyzerState& state, QWidget* owner);

    // Rebuilds the tree from the main window's mod list and empties the list.
    void rebuildFolderTree();
    // Lists the files of currentFolderPath.
    void fillFileList();

    // The file operations of the list.
    void openSelectedFile();
    void copySelectedFile();
    void pasteCopiedFile(bool fromKey);
    void removeSelectedFile();

    const std::string& currentFolderPath() const { return m_state.currentFolderPath; }
    bool listScrolled() const { return m_listScrolled; }
    bool pictureEnlarged() const { return m_pictureEnlarged; }
    QString selectedLine() const;
    // A node's key, unique in the tree; the node of a key.
    static QString nodeKey(const QTreeWidgetItem* node);
    QTreeWidgetItem* nodeByKey(const QString& key) const;

    // Controls; each keeps its layout name as its objectName (lstFiles ...).
    QLabel* folderHintLabel = nullptr;
    QTreeWidget* folderTree = nullptr;
    QListWidget* fileList = nullptr;
    std::array<QLabel*, OdfFieldCount> odfLabels{}; // lblOdfUnitName ... lblOdfShieldRate
    QLabel* odfPicture = nullptr;
    QLabel* invalidPictureLabel = nullptr;
    QMenu* fileMenu = nullptr;
    QAction* openFileItem = nullptr;
    QAction* removeFileItem = nullptr;
    QAction* copyFileItem = nullptr;
    QAction* pasteFileItem = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followRebuiltModList();

    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text);
    void showFolder(QTreeWidgetItem* node);
    void openFolderInFileBrowser();
    void showSelectedFile();
    // Typed character codes: 22 Ctrl+V, 3 Ctrl+C, 4 Ctrl+D, 13 Enter.
    bool handleFileListKey(int code);
    void handleFileListPress(Qt::MouseButton button, const QPoint& pos, const QPoint& globalPos);
    void selectRowAt(const QPoint& pos);
    void toggleEnlargedPicture();

    void setListHeight(int height);
    void clearPreview();
    void selectRow(int row);
    std::string folderText() const; // PellorDirectory\currentFolderPath
    // The selected line's file, in the spelling of the folder it was listed from.
    std::string selectedPath() const;
    bool copiedFileThere() const;
    QTreeWidgetItem* selectedNode() const;
    QString selectedNodeText() const;
    // A node was clicked since the tree was built: the list shows a folder.
    bool folderListed() const;
    void showFailure(const QString& what, const std::string& reason);

    WindowContext& m_context;
    AnalyzerState& m_state;
    QHash<QString, QTreeWidgetItem*> m_nodes;
    bool m_building = false;
    bool m_filling = false;
    bool m_listScrolled = false;
    bool m_pictureEnlarged = false;
    std::array<QString, OdfFieldCount> m_savedToolTips;
    QTreeWidgetItem* m_selectedAtPress = nullptr;
};

} // namespace pellor
