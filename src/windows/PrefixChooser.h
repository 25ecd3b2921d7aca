// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinePrefixes.h"
#include "windows/SecondaryWindow.h"

#include <filesystem>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace pellor {

class WindowContext;

// The Wine prefixes the player's launchers keep, each with its launcher, its
// folder and the game folder in it, and a way to pick any other folder.
// Choosing one tells the owner, which then works on that prefix; the window
// closes.
class PrefixChooser : public SecondaryWindow {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 640;
    static constexpr int ClientHeight = 210;
    static constexpr const char* GameNotFound = "(game not found)";

    // Asks for a folder; the empty text when the player cancels. Empty: the
    // folder dialog.
    using FolderQuestion = std::function<QString(QWidget* parent)>;

    PrefixChooser(WindowContext& context, QWidget* owner, std::vector<FoundPrefix> found,
                  std::filesystem::path current, FolderQuestion chooseFolder = {});

    const std::vector<FoundPrefix>& found() const { return m_found; }

    QLabel* foundHeading = nullptr;
    QTreeWidget* prefixList = nullptr;
    QLabel* currentPrefixLabel = nullptr;
    QPushButton* useButton = nullptr;
    QPushButton* otherFolderButton = nullptr;
    QPushButton* cancelButton = nullptr;

signals:
    // The prefix to work on, and the Wine program its launcher records
    // (empty when none does).
    void prefixChosen(const std::filesystem::path& prefix, const std::filesystem::path& wineBinary);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillList();
    void fitColumns();
    void useSelectedPrefix();
    void useOtherFolder();
    void choose(const std::filesystem::path& prefix);

    WindowContext& m_context;
    std::vector<FoundPrefix> m_found;
    std::filesystem::path m_current;
    FolderQuestion m_chooseFolder;
};

} // namespace pellor
