// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/Session.h"

#include "core/ModLibrary.h"
#include "platform/Shell.h"
#include "platform/WinePrefixes.h"
#include "ui/GameInUse.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"
#include "ui/text/EngineTexts.h"

namespace pellor {

Session::Session(std::filesystem::path prefix, Services services, QObject* parent)
    : QObject(parent), m_prefix(std::move(prefix)), m_services(services),
      m_fs(PathMapper(m_prefix)), m_pellorDirectory(pellorDirectoryText(DefaultPellorDirectory)),
      m_selection(&m_mods) {
    connect(&m_selection, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_reloading) {
            emit selectedModChanged();
        }
    });
}

Session::~Session() = default;

void Session::usePrefix(std::filesystem::path prefix) {
    m_prefix = std::move(prefix);
    m_fs = FileSystemService(PathMapper(m_prefix));
    m_game.reset();
    m_pellorDirectory = pellorDirectoryText(DefaultPellorDirectory);
    m_mods.clear();
    emit prefixChanged();
}

std::string Session::gameDirectoryText() const {
    return m_game ? *m_game : std::string(NoGameDirectory);
}

void Session::setGameDirectory(std::optional<std::string> directory) {
    m_game = std::move(directory);
    emit gameDirectoryChanged();
}

void Session::openWithShell(const std::string& target) const {
    if (!m_services.shell) {
        return;
    }
    // Without a program to open it with (no xdg-open) nothing would happen
    // at all: the player is told why.
    if (const Status opened = m_services.shell->openWithShell(target); !opened) {
        prompter().message(qs(target) + QStringLiteral(" could not be opened: ") +
                               qs(opened.reason()),
                           {}, PromptIcon::Warning, PromptButtons::Ok);
    }
}

void Session::sayNotListed(const std::vector<std::string>& reasons) {
    QStringList fresh;
    for (const std::string& reason : reasons) {
        const QString text = qs(reason);
        if (!m_notListedSaid.contains(text)) {
            m_notListedSaid << text;
            fresh << text;
        }
    }
    if (!fresh.isEmpty()) {
        prompter().message(fresh.join(QLatin1Char('\n')), {}, PromptIcon::Warning,
                           PromptButtons::Ok);
    }
}

void Session::reloadMods() {
    const QString previous = selectedMod();
    std::vector<std::string> notListed;
    m_reloading = true;
    m_mods.reload(m_fs, m_pellorDirectory, gameDirectoryText(), &notListed);
    m_reloading = false;
    // The previous selection comes back only for a mod of exactly that name.
    if (!previous.isEmpty() && !selectMod(previous)) {
        emit selectedModChanged();
    }
    sayNotListed(notListed);
}

QString Session::selectedMod() const {
    const QModelIndex current = m_selection.currentIndex();
    return current.isValid() && m_selection.isSelected(current) ? m_mods.mod(current.row()).name
                                                                : QString();
}

bool Session::selectMod(const QString& name) {
    const int row = m_mods.rowOf(name);
    if (row < 0) {
        return false;
    }
    m_selection.setCurrentIndex(m_mods.index(row), QItemSelectionModel::ClearAndSelect);
    return true;
}

void Session::clearSelection() {
    m_selection.clear();
}

bool Session::refuseWhileWorking() const {
    if (m_working) {
        prompter().message(QStringLiteral("Pellor is still at work; try again when it has "
                                          "finished."),
                           {}, PromptIcon::Warning, PromptButtons::Ok);
    }
    return m_working;
}

std::shared_ptr<WriteLock> Session::lockForWriting(WriteActivity activity, const QString& mod) {
    if (refuseWhileWorking()) {
        return nullptr;
    }
    if (auto outer = m_writeLock.lock()) {
        return outer;
    }
    auto lock = std::make_shared<WriteLock>(m_fs, gameDirectoryText(), m_pellorDirectory, activity,
                                            ss(mod), m_services.writeLockWait);
    if (!lock->held()) {
        QString text = qs(writeLockRefusal(*lock));
        text[0] = text[0].toUpper();
        prompter().message(text + u'.', {}, PromptIcon::Warning, PromptButtons::Ok);
        return nullptr;
    }
    m_writeLock = lock;
    return lock;
}

} // namespace pellor
