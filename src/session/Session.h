// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileSystemService.h"
#include "core/WriteLock.h"
#include "session/ModListModel.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellor {

class Prompter;
class Shell;
class SoundPlayer;

// What the program works on, without a window: the prefix and its
// file-system service, the game in use, the program directory, the mod
// library with its one selection, and the write lock. Every window sees it
// through its context; the main window owns it.
class Session : public QObject {
    Q_OBJECT

public:
    struct Services {
        Prompter* prompter = nullptr;
        Shell* shell = nullptr;       // none: nothing is opened
        SoundPlayer* sound = nullptr; // none: the beep stands in for every sound
        // How long a writing operation waits for another Pellor to finish.
        std::chrono::milliseconds writeLockWait = DirectoryLock::DefaultWait;
    };

    Session(std::filesystem::path prefix, Services services, QObject* parent = nullptr);
    ~Session() override;

    const std::filesystem::path& prefix() const { return m_prefix; }
    // Another prefix from now on: its own file-system service, no game
    // directory yet and an empty library until the next reload.
    void usePrefix(std::filesystem::path prefix);
    FileSystemService& fileSystem() { return m_fs; }
    const FileSystemService& fileSystem() const { return m_fs; }

    // The game in use; none while no folder holds it.
    const std::optional<std::string>& gameDirectory() const { return m_game; }
    // The game directory as a path text for core, and as the windows show
    // it: the placeholder text while there is none, a text no game can
    // have been installed into.
    std::string gameDirectoryText() const;
    void setGameDirectory(std::optional<std::string> directory);
    const std::string& pellorDirectory() const { return m_pellorDirectory; }

    Prompter& prompter() const { return *m_services.prompter; }
    SoundPlayer* sound() const { return m_services.sound; }
    Shell* shell() const { return m_services.shell; }
    // Opens a file, a folder or a web address; a failure is told.
    void openWithShell(const std::string& target) const;
    // Why names on the disk are not listed, told once per name in the process.
    void sayNotListed(const std::vector<std::string>& reasons);

    // The mod library and the one selection every list that follows the
    // main list shares.
    ModListModel& mods() { return m_mods; }
    const ModListModel& mods() const { return m_mods; }
    QItemSelectionModel& selection() { return m_selection; }
    // Reads the library again; the selected mod stays selected while a mod
    // of exactly its name is still there. The reasons of names that are not
    // listed are told.
    void reloadMods();
    // The selected mod; empty with none.
    QString selectedMod() const;
    // Selects the mod of exactly this name (the current row); false, and
    // the selection as it was, when there is none.
    bool selectMod(const QString& name);
    void clearSelection();

    // The lock every writing operation holds for its whole run; an
    // operation started inside another shares the outer one's. Null after
    // a warning box when another Pellor writes.
    std::shared_ptr<WriteLock> lockForWriting(WriteActivity activity, const QString& mod);
    // An operation holds the write lock.
    bool writing() const { return !m_writeLock.expired(); }
    // An operation's disk work runs on a worker: every other writer is
    // refused until it ends, with a box that says so.
    void setWorking(bool working) { m_working = working; }
    bool working() const { return m_working; }
    // Says so, when it is: true while an operation's work runs.
    bool refuseWhileWorking() const;

signals:
    // The selected mod changed, or the library was read again with a mod
    // selected.
    void selectedModChanged();
    void gameDirectoryChanged();
    void prefixChanged();

private:
    std::filesystem::path m_prefix;
    Services m_services;
    FileSystemService m_fs;
    std::optional<std::string> m_game;
    std::string m_pellorDirectory;
    ModListModel m_mods;
    QItemSelectionModel m_selection;
    bool m_reloading = false;
    bool m_working = false;
    QStringList m_notListedSaid;
    std::weak_ptr<WriteLock> m_writeLock;
};

} // namespace pellor
