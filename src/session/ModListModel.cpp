// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/ModListModel.h"

#include "core/FileSystemService.h"
#include "core/InstallOrder.h"
#include "core/Ledger.h"
#include "core/ModEngine.h"
#include "core/ModLibrary.h"
#include "core/Overlaps.h"
#include "ui/ModRows.h"
#include "ui/Strings.h"

#include <unordered_map>

namespace pellor {

void ModListModel::reload(const FileSystemService& fs, std::string_view pellorDirectory,
                          std::string_view gameDirectory, std::vector<std::string>* skipped) {
    std::vector<ListedMod> mods;
    const std::vector<std::string> names = listMods(fs, pellorDirectory, skipped);
    std::unordered_map<std::string, int> order;
    int position = 0;
    for (const InstalledMod& installed : installedInOrder(fs, pellorDirectory, gameDirectory)) {
        order.emplace(installed.name, ++position);
    }
    const Ledger ledger = Ledger::read(fs.mapper(), pellorDirectory);
    mods.reserve(names.size());
    for (const std::string& name : names) {
        ListedMod mod{qs(name), 0, std::nullopt};
        if (const auto found = order.find(name); found != order.end()) {
            mod.installOrder = found->second;
        } else if (const auto where =
                       installedElsewhere(fs, gameDirectory, pellorDirectory, name, &ledger)) {
            mod.otherGame = qs(*where);
        }
        mods.push_back(std::move(mod));
    }
    beginResetModel();
    m_mods = std::move(mods);
    m_fs = &fs;
    m_pellorDirectory = pellorDirectory;
    m_gameDirectory = gameDirectory;
    m_standing.reset();
    endResetModel();
}

void ModListModel::clear() {
    beginResetModel();
    m_mods.clear();
    m_standing.reset();
    endResetModel();
}

int ModListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_mods.size());
}

const ModListModel::Standing& ModListModel::standing(int row) const {
    if (!m_standing) {
        m_standing.emplace(m_mods.size());
        if (m_fs) {
            std::unordered_map<std::string, Standing> byName;
            for (const ModStanding& s :
                 installedStanding(*m_fs, m_pellorDirectory, m_gameDirectory)) {
                byName[s.name] = {static_cast<int>(s.onTop), static_cast<int>(s.covered)};
            }
            for (std::size_t i = 0; i < m_mods.size(); ++i) {
                if (const auto found = byName.find(ss(m_mods[i].name)); found != byName.end()) {
                    (*m_standing)[i] = found->second;
                }
            }
        }
    }
    return (*m_standing)[static_cast<std::size_t>(row)];
}

QVariant ModListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const ListedMod& m = mod(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case NameRole:
        return m.name;
    case Qt::DecorationRole:
        return m.installOrder > 0 ? installedMark() : noMark();
    case Qt::ToolTipRole: {
        const Standing& s = m.installOrder > 0 ? standing(index.row()) : Standing{};
        return modToolTip(m.name, m.installOrder, m.otherGame, s.onTop, s.covered);
    }
    case InstalledRole:
        return m.installOrder > 0;
    case InstallOrderRole:
        return m.installOrder;
    case OtherGameRole:
        return m.otherGame ? QVariant(*m.otherGame) : QVariant();
    case OnTopRole:
        return standing(index.row()).onTop;
    case CoveredRole:
        return standing(index.row()).covered;
    default:
        return {};
    }
}

QHash<int, QByteArray> ModListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(NameRole, "name");
    names.insert(InstalledRole, "installed");
    names.insert(InstallOrderRole, "installOrder");
    names.insert(OtherGameRole, "otherGame");
    names.insert(OnTopRole, "onTop");
    names.insert(CoveredRole, "covered");
    return names;
}

QStringList ModListModel::names() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_mods.size()));
    for (const ListedMod& m : m_mods) {
        out << m.name;
    }
    return out;
}

int ModListModel::rowOf(const QString& name) const {
    for (std::size_t i = 0; i < m_mods.size(); ++i) {
        if (m_mods[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

ModNamesProxy::ModNamesProxy(ModListModel& mods, QObject* parent) : QIdentityProxyModel(parent) {
    setSourceModel(&mods);
}

QVariant ModNamesProxy::data(const QModelIndex& index, int role) const {
    return role == Qt::DecorationRole ? QVariant() : QIdentityProxyModel::data(index, role);
}

} // namespace pellor
