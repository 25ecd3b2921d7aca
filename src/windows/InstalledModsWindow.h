#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;

namespace pellor {

class MainWindow;

// The installed mods: every mod whose folder holds a "Backup" folder.
// Choosing one selects it in the main window.
class InstalledModsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 253;
    static constexpr int ClientHeight = 228;

    // Loading the window; the first load that finds mods in the main list
    // also switches on the main window's mod commands.
    explicit InstalledModsWindow(MainWindow& main);

    // Replaces the list (the placeholder when empty), selecting nothing.
    void setMods(const QStringList& installed);
    // Selects the entry of exactly this text, or nothing.
    void selectText(const QString& text);
    QString selectedText() const;

    // True once a load found mods in the main list; kept for the whole run.
    static bool IsItLoaded;

    QLabel* installedModsHeading = nullptr;
    QListWidget* installedModList = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void selectInMainList();

    MainWindow& m_main;
    bool m_filling = false;
};

} // namespace pellor
