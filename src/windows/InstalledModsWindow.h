// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/SecondaryWindow.h"

#include <QStringList>

#include <string_view>
#include <utility>

class QLabel;
class QListWidget;

namespace pellor {

class FileSystemService;
class WindowContext;

// The installed mods: every mod whose folder holds a "Backup" folder that
// an install into this game made, then those installed into another game.
// Choosing one selects it in the main window.
class InstalledModsWindow : public SecondaryWindow {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 253;
    static constexpr int ClientHeight = 228;

    // Loading the window: the installed mods among those of the main list.
    InstalledModsWindow(WindowContext& context, QWidget* owner);

    // The installed mods among the listed names (up to the first empty
    // one), oldest install first.
    static QStringList installedAmong(const FileSystemService& fs, std::string_view pellorDirectory,
                                      std::string_view gameDirectory, const QStringList& listed);

    // The listed mods installed into another game directory than this
    // one: each name with that directory (empty when an earlier version
    // did not record it).
    static QList<std::pair<QString, QString>>
    installedElsewhereAmong(const FileSystemService& fs, std::string_view pellorDirectory,
                            std::string_view gameDirectory, const QStringList& listed);

    // Replaces the list (the placeholder when empty), selecting nothing.
    // The mods installed elsewhere follow, each saying where.
    void setMods(const QStringList& installed,
                 const QList<std::pair<QString, QString>>& elsewhere = {});
    // Selects the entry of exactly this text, or nothing.
    void selectText(const QString& text);
    QString selectedText() const;
    // At the load the main list did not show only its placeholder line.
    bool foundMods() const { return m_foundMods; }

    QLabel* installedModsHeading = nullptr;
    QListWidget* installedModList = nullptr;

signals:
    // An entry was chosen: the main list selects it.
    void modChosen(const QString& name);

private:
    void selectInMainList();

    WindowContext& m_context;
    bool m_filling = false;
    bool m_foundMods = false;
};

} // namespace pellor
