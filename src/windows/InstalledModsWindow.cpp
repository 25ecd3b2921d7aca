// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/InstalledModsWindow.h"

#include "core/FileSystemService.h"
#include "core/Ledger.h"
#include "core/ModEngine.h"
#include "core/ModLibrary.h"
#include "core/Overlaps.h"
#include "ui/Strings.h"
#include "windows/WindowContext.h"

#include <QLabel>
#include <QListWidget>

namespace pellor {

InstalledModsWindow::InstalledModsWindow(WindowContext& context, QWidget* owner)
    : SecondaryWindow(owner, QStringLiteral("frmInstalledMods"), QStringLiteral("Installed Mods"),
                      {ClientWidth, ClientHeight}),
      m_context(context) {

    installedModsHeading = new QLabel(QStringLiteral("Installed Mods:"), this);
    installedModsHeading->setObjectName(QStringLiteral("lblInfo1"));
    installedModsHeading->setGeometry(4, 4, 245, 13);
    installedModList = new QListWidget(this);
    installedModList->setObjectName(QStringLiteral("lstCurrentMods"));
    installedModList->setGeometry(0, 20, ClientWidth, ClientHeight - 20);
    installedModList->setSelectionMode(QAbstractItemView::SingleSelection);
    // On the selection: a mouse press makes a row current before selecting it.
    connect(installedModList, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_filling) {
            selectInMainList();
        }
    });

    const QStringList names = m_context.modNames();
    if (!m_context.showsNoModsLine()) {
        setMods(installedAmong(m_context.fileSystem(), m_context.pellorDirectory(),
                               m_context.gameDirectory(), names),
                installedElsewhereAmong(m_context.fileSystem(), m_context.pellorDirectory(),
                                        m_context.gameDirectory(), names));
        selectText(m_context.selectedModText());
        m_foundMods = true;
    } else {
        setMods({});
    }
}

QStringList InstalledModsWindow::installedAmong(const FileSystemService& fs,
                                                std::string_view pellorDirectory,
                                                std::string_view gameDirectory,
                                                const QStringList& listed) {
    std::vector<std::string> names;
    for (const QString& name : listed) {
        if (name.isEmpty()) {
            break;
        }
        names.push_back(ss(name));
    }
    QStringList out;
    for (const std::string& name :
         pellor::installedAmong(fs, pellorDirectory, gameDirectory, names)) {
        out << qs(name);
    }
    return out;
}

QList<std::pair<QString, QString>> InstalledModsWindow::installedElsewhereAmong(
    const FileSystemService& fs, std::string_view pellorDirectory, std::string_view gameDirectory,
    const QStringList& listed) {
    QList<std::pair<QString, QString>> out;
    const Ledger ledger = Ledger::read(fs.mapper(), pellorDirectory);
    for (const QString& name : listed) {
        if (name.isEmpty()) {
            break;
        }
        if (const auto where =
                installedElsewhere(fs, gameDirectory, pellorDirectory, ss(name), &ledger)) {
            out.append({name, qs(*where)});
        }
    }
    return out;
}

namespace {

// An entry's mod: its name, also where the text says more; none for the
// placeholder line.
QString modOf(const QListWidgetItem* item) {
    const QVariant name = item->data(Qt::UserRole);
    return name.isValid() ? name.toString() : item->text();
}

} // namespace

void InstalledModsWindow::setMods(const QStringList& installed,
                                  const QList<std::pair<QString, QString>>& elsewhere) {
    m_filling = true;
    installedModList->clear();
    installedModList->addItems(installed);
    // The directory is long: the entry says where in short, its tooltip in full.
    for (const auto& [name, where] : elsewhere) {
        auto* item = new QListWidgetItem(name + QStringLiteral(" (in another game)"));
        item->setData(Qt::UserRole, name);
        item->setToolTip(QStringLiteral("Installed into ") +
                         (where.isEmpty() ? QStringLiteral("another game directory") : where) +
                         QStringLiteral(", not into the game directory in use"));
        installedModList->addItem(item);
    }
    // The placeholder line is no mod, whatever mod shares its text.
    if (installed.isEmpty() && elsewhere.isEmpty()) {
        auto* line = new QListWidgetItem(qs(NoModsFound));
        line->setData(Qt::UserRole, QString());
        installedModList->addItem(line);
    }
    m_filling = false;
}

void InstalledModsWindow::selectText(const QString& text) {
    for (int i = 0; i < installedModList->count(); ++i) {
        if (!text.isEmpty() && modOf(installedModList->item(i)) == text) {
            installedModList->setCurrentRow(i);
            return;
        }
    }
    installedModList->setCurrentRow(-1);
}

QString InstalledModsWindow::selectedText() const {
    const QListWidgetItem* item = installedModList->currentItem();
    return item && item->isSelected() ? modOf(item) : QString();
}

// The main list follows; the placeholder has no entry there and leaves its
// selection as it is.
void InstalledModsWindow::selectInMainList() {
    const QString text = selectedText();
    if (!text.isEmpty()) {
        emit modChosen(text);
    }
    if (isVisible()) {
        activateWindow();
        raise();
        installedModList->setFocus();
    }
}

} // namespace pellor
