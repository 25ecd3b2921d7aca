// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/InstalledModsWindow.h"

#include "core/ModEngine.h"
#include "core/ModLibrary.h"
#include "core/Overlaps.h"
#include "ui/Strings.h"
#include "windows/WindowContext.h"

#include <QLabel>
#include <QListWidget>

namespace pellor {

// Lists which of the program's mods are installed and passes a selection on as modChosen. The
// constructor takes the names from the context, has installedAmong filter them, fills the list
// through setMods and preselects with selectText. A later change of selection ends in
// selectInMainList. m_filling closes that path while setMods works, so emptying and refilling the
// list is not taken for a choice.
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
    // isEmpty() is tested first because front() needs an entry. An empty list goes through the
    // filter and ends as the placeholder row.
    if (names.isEmpty() || names.front() != qs(NoModsFound)) {
        setMods(installedAmong(m_context.fileSystem(), m_context.pellorDirectory(),
                               m_context.gameDirectory(), names));
        // This can already run selectInMainList, but nothing can be connected to modChosen before
        // the constructor returns, and a hidden window is not raised.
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
        // The first empty name ends the list: A, an empty name and B pass on A alone.
        if (name.isEmpty()) {
            break;
        }
        names.push_back(ss(name));
    }
    QStringList out;
    // The pellor:: is needed, as the member of the same name hides the free function.
    for (const std::string& name :
         pellor::installedAmong(fs, pellorDirectory, gameDirectory, names)) {
        out << qs(name);
    }
    return out;
}

void InstalledModsWindow::setMods(const QStringList& installed) {
    m_filling = true;
    installedModList->clear();
    installedModList->addItems(installed);
    if (installed.isEmpty()) {
        installedModList->addItem(qs(NoModsFound));
    }
    m_filling = false;
}

// Picks the first row with exactly this text. An empty or unknown text leaves no row current.
void InstalledModsWindow::selectText(const QString& text) {
    for (int i = 0; i < installedModList->count(); ++i) {
        if (!text.isEmpty() && installedModList->item(i)->text() == text) {
            installedModList->setCurrentRow(i);
            return;
        }
    }
    installedModList->setCurrentRow(-1);
}

QString InstalledModsWindow::selectedText() const {
    const QListWidgetItem* item = installedModList->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// The main list follows; the placeholder has no entry there and leaves its
// selection as it is.
void InstalledModsWindow::selectInMainList() {
    const QString text = selectedText();
    if (!text.isEmpty()) {
        emit modChosen(text);
    }
    // Runs after the signal, so this window asks for the front and the focus even when a receiver
    // has just brought another one forward.
    if (isVisible()) {
        activateWindow();
        raise();
        installedModList->setFocus();
    }
}

} // namespace pellor
