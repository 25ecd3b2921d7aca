// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/ModListModel.h"
#include "windows/SecondaryWindow.h"

#include <QConcatenateTablesProxyModel>
#include <QStringListModel>

#include <string>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace pellor {

class ModListView;
class WindowContext;

// Compares two mods, or a mod and the game directory, and lists the files
// both would put into the same place of the game's tree.
class CompatibilityChecker : public SecondaryWindow {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 574;
    static constexpr int ClientHeight = 277;
    // Above this many files on the first side the check shows its progress.
    static constexpr std::size_t ProgressThreshold = 150;

    CompatibilityChecker(WindowContext& context, QWidget* owner);
    ~CompatibilityChecker() override;

    void checkSelectedMods();

    // The result as the window holds it: lines separated by CR LF.
    QString resultText() const;

    QGroupBox* modsGroup = nullptr;
    // The game directory's line, then the mods of the one mod list model.
    ModListView* firstModList = nullptr;
    ModListView* secondModList = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* checkButton = nullptr;
    QLabel* conflictsHeading = nullptr;
    QPlainTextEdit* conflictList = nullptr;
    QLabel* modsCaption = nullptr;
    QLabel* checkedModsLabel = nullptr;
    QTimer* resultsTimer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finishCheckResults();
    QString selectedText(const ModListView* list) const;

    WindowContext& m_context;
    QStringListModel m_gameSide;
    ModNamesProxy m_modNames;
    QConcatenateTablesProxyModel m_choices;
    std::string m_gameDirectory;
    std::string m_pellorDirectory;
};

} // namespace pellor
