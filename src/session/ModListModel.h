// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QIdentityProxyModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

class FileSystemService;

// One mod of the library as every list shows it.
struct ListedMod {
    QString name;
    // Its place among the mods installed into the game in use, 1 for the
    // oldest install; 0 when it is not installed there.
    int installOrder = 0;
    // Installed into another game directory: that directory, empty when an
    // earlier version did not record it.
    std::optional<QString> otherGame;
};

// The mod library, in listing order: the one list of mods every window
// shows, through a view or a proxy. It holds no placeholder row; a view
// draws the empty state itself.
class ModListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        InstalledRole,    // bool: installed into the game in use
        InstallOrderRole, // int: see ListedMod
        OtherGameRole,    // QString, or none: see ListedMod
        OnTopRole,        // int: its installed files no later install touched
        CoveredRole,      // int: its installed files a later install touched
    };

    using QAbstractListModel::QAbstractListModel;

    // Reads the library again: every mod of the mods folder, and where each
    // is installed. skipped gets the reasons of names that are not listed.
    void reload(const FileSystemService& fs, std::string_view pellorDirectory,
                std::string_view gameDirectory, std::vector<std::string>* skipped = nullptr);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ListedMod& mod(int row) const { return m_mods[static_cast<std::size_t>(row)]; }
    QStringList names() const;
    // The row of the mod of exactly this name; -1 when there is none.
    int rowOf(const QString& name) const;
    bool isEmpty() const { return m_mods.empty(); }

private:
    struct Standing {
        int onTop = 0;
        int covered = 0;
    };
    // How the installed mods' files lie over one another: read at the first
    // question, since it reads every installed mod's record.
    const Standing& standing(int row) const;

    std::vector<ListedMod> m_mods;
    const FileSystemService* m_fs = nullptr;
    std::string m_pellorDirectory;
    std::string m_gameDirectory;
    mutable std::optional<std::vector<Standing>> m_standing;
};

// The mod list as names alone, for the boxes that list mods without the
// installed mark.
class ModNamesProxy : public QIdentityProxyModel {
    Q_OBJECT

public:
    explicit ModNamesProxy(ModListModel& mods, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace pellor
