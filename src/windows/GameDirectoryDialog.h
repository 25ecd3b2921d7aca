// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellor {

class DirListBox;
class WindowContext;

// Lets the user set the game directory by typing a path (a Windows text, or a
// host path starting with "/") or by browsing folders; a folder without the
// game's program file only when the player says so. While no directory is
// known it cannot be closed, except at start-up, where closing it ends Pellor.
class GameDirectoryDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 354;
    static constexpr int ClientHeight = 295;

    GameDirectoryDialog(WindowContext& context, QWidget* owner, bool atStartup = false);

    // Declined: the folder does not hold the game and the player would not
    // use it anyway.
    enum class Acceptance { Accepted, Refused, Beeped, Declined };
    // The rules Apply and OK share.
    Acceptance acceptText();

    QLabel* infoLabel = nullptr;
    QLabel* currentDirectoryLabel = nullptr;
    QLineEdit* directoryEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* applyButton = nullptr;
    DirListBox* dirListBox = nullptr;
    // At start-up only, where a prefix holding the game may be the way out:
    // the Manager menu's prefix chooser. Null elsewhere and on Windows.
    QPushButton* choosePrefixButton = nullptr;

signals:
    // The directory the player set; the context reports it from then on.
    void gameDirectoryChosen(const std::string& directory);
    // Closed at start-up without a directory: Pellor is to end.
    void endRequested();
    // The start-up dialog's "Choose Wine prefix...": the owner opens the
    // chooser; a prefix chosen there takes this dialog's place.
    void prefixChooserRequested();
    // Every way of closing, also one that leaves the dialog up without a
    // directory: its menu item's check mark goes.
    void closed();

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool noDirectory() const;
    // Asks whether a folder that does not hold the game is to be used.
    bool useWithoutGame(const QString& text);
    void startListAtDriveRoot();
    void endProgram();
    void applyTypedDirectory();
    void acceptTypedDirectory();
    void cancelDirectoryChange();

    WindowContext& m_context;
    bool m_atStartup;
    bool m_ending = false;
};

} // namespace pellor
