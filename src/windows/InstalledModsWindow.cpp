// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/InstalledModsWindow.h"

#include "session/ModListModel.h"
#include "session/Session.h"
#include "ui/ModListView.h"
#include "ui/ModRows.h"
#include "windows/WindowContext.h"

#include <QLabel>

namespace pellor {

// Shows a filtered, sorted view of the shared mod list and keeps its selection in step with the
// session's selected mod. Rows flow from ModListModel through the proxy, which drops, orders and
// relabels them, into the list view. A choice made in the list leaves as modChosen; a change in
// the session comes back through selectText, which raises m_following so that it is not sent out
// again.
InstalledModsProxy::InstalledModsProxy(ModListModel& mods, QObject* parent)
    : QSortFilterProxyModel(parent) {
    setSourceModel(&mods);
    // Without a sort column the proxy would keep the source order and never call lessThan.
    sort(0);
}

bool InstalledModsProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    return row.data(ModListModel::InstalledRole).toBool() ||
           row.data(ModListModel::OtherGameRole).isValid();
}

// The installs in their order, then the mods of other games in list order.
bool InstalledModsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const int a = left.data(ModListModel::InstallOrderRole).toInt();
    const int b = right.data(ModListModel::InstallOrderRole).toInt();
    // An order of 0 or less means no install order here: of 3 and 0, the 3 goes first.
    if ((a > 0) != (b > 0)) {
        return a > 0;
    }
    // Orders 1 and 3 put 1 first; 0 and 0 fall back to the source rows.
    return a > 0 ? a < b : left.row() < right.row();
}

// A mod of another game says so in short, and its tooltip says where in full.
QVariant InstalledModsProxy::data(const QModelIndex& index, int role) const {
    // Asks the base class by name, since a call to this override would recurse without end.
    const QVariant otherGame = QSortFilterProxyModel::data(index, ModListModel::OtherGameRole);
    if (otherGame.isValid()) {
        const QString name = QSortFilterProxyModel::data(index, ModListModel::NameRole).toString();
        if (role == Qt::DisplayRole) {
            return otherGameRowText(name);
        }
        if (role == Qt::ToolTipRole) {
            return otherGameToolTip(otherGame.toString());
        }
    }
    if (role == Qt::DecorationRole) {
        return {};
    }
    // NameRole passes unchanged, so selectedText gets the plain name even where the row shows a
    // longer text.
    return QSortFilterProxyModel::data(index, role);
}

InstalledModsWindow::InstalledModsWindow(WindowContext& context, QWidget* owner)
    : SecondaryWindow(owner, QStringLiteral("frmInstalledMods"), QStringLiteral("Installed Mods"),
                      {ClientWidth, ClientHeight}),
      m_context(context), m_proxy(context.mods()) {

    installedModsHeading = new QLabel(QStringLiteral("Installed Mods:"), this);
    installedModsHeading->setObjectName(QStringLiteral("lblInfo1"));
    installedModsHeading->setGeometry(4, 4, 245, 13);
    installedModList = new ModListView(this);
    installedModList->setObjectName(QStringLiteral("lstCurrentMods"));
    installedModList->setGeometry(0, 20, ClientWidth, ClientHeight - 20);
    installedModList->setModel(&m_proxy);
    // On the selection: a mouse press makes a row current before selecting it.
    connect(installedModList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] {
                if (!m_following) {
                    selectInMainList();
                }
            });
    Session& session = context.session();
    connect(&session, &Session::selectedModChanged, this,
            [this, &session] { selectText(session.selectedMod()); });
    // A reset drops the view's selection, so the entry is looked up again by name.
    connect(&m_proxy, &QAbstractItemModel::modelReset, this,
            [this, &session] { selectText(session.selectedMod()); });
    selectText(session.selectedMod());
}

void InstalledModsWindow::selectText(const QString& text) {
    m_following = true;
    QItemSelectionModel* selection = installedModList->selectionModel();
    const int row = text.isEmpty() ? -1 : m_context.mods().rowOf(text);
    // A mod the filter hides maps to an invalid index, which clears the selection below.
    const QModelIndex entry =
        row < 0 ? QModelIndex() : m_proxy.mapFromSource(m_context.mods().index(row));
    if (entry.isValid()) {
        selection->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
    } else {
        selection->clear();
    }
    m_following = false;
}

QString InstalledModsWindow::selectedText() const {
    return installedModList->selectedIndex().data(ModListModel::NameRole).toString();
}

void InstalledModsWindow::selectInMainList() {
    const QString text = selectedText();
    // Clearing the selection also lands here, with no name to pass on.
    if (!text.isEmpty()) {
        emit modChosen(text);
    }
    // Follows the emit, so this window regains the focus even if a directly connected slot
    // activated another.
    if (isVisible()) {
        activateWindow();
        raise();
        installedModList->setFocus();
    }
}

} // namespace pellor
