// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/SecondaryWindow.h"

#include <QSortFilterProxyModel>

class QLabel;

namespace pellor {

class ModListModel;
class ModListView;
class WindowContext;

// The installed mods of the one mod list model, oldest install first, then
// those installed into another game, each saying so.
class InstalledModsProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit InstalledModsProxy(ModListModel& mods, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// The installed mods: every mod whose folder holds a "Backup" folder that
// an install into this game made, then those installed into another game.
// Choosing one selects it in the main window; the list follows the main
// list's selection.
class InstalledModsWindow : public SecondaryWindow {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 253;
    static constexpr int ClientHeight = 228;

    InstalledModsWindow(WindowContext& context, QWidget* owner);

    // Selects the entry of exactly this mod, or nothing.
    void selectText(const QString& text);
    // The mod of the selected entry; empty with none.
    QString selectedText() const;

    QLabel* installedModsHeading = nullptr;
    ModListView* installedModList = nullptr;

signals:
    // An entry was chosen: the main list selects it.
    void modChosen(const QString& name);

private:
    void selectInMainList();

    WindowContext& m_context;
    InstalledModsProxy m_proxy;
    bool m_following = false; // the selection follows the main list's
};

} // namespace pellor
