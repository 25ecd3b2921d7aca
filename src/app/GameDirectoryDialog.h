#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellor {

class DirListBox;
class MainWindow;

// Lets the user set the game directory by typing a path (a Windows text, or a
// host path starting with "/") or by browsing folders. While no directory is
// known it cannot be closed, except at start-up, where closing it ends Pellor.
class GameDirectoryDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 354;
    static constexpr int ClientHeight = 295;

    explicit GameDirectoryDialog(MainWindow& main, bool atStartup = false);

    enum class Acceptance { Accepted, Refused, Beeped };
    // The rules Apply and OK share.
    Acceptance acceptText();

    QLabel* infoLabel = nullptr;
    QLabel* currentDirectoryLabel = nullptr;
    QLineEdit* directoryEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* applyButton = nullptr;
    DirListBox* dirListBox = nullptr;

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool noDirectory() const;
    void startListAtDriveRoot();
    void endProgram();
    void applyTypedDirectory();
    void acceptTypedDirectory();
    void cancelDirectoryChange();

    MainWindow& m_main;
    bool m_atStartup;
    bool m_ending = false;
};

} // namespace pellor
