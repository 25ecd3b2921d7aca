// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/WriteLock.h"
#include "ui/GameInUse.h"
#include "ui/Labels.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace pellor {

class FileSystemService;
class ModListModel;
class Prompter;
class Session;
class SoundPlayer;

// What a secondary window may use of the program around it: the session
// (its services, the two directories, the one mod list model and its
// selection) and the captions the main window's details panel shows, whose
// changes panelFilled tells. What a window does to the main window it tells
// through signals of its own.
class WindowContext : public QObject {
    Q_OBJECT

public:
    explicit WindowContext(Session& session);
    ~WindowContext() override;

    Session& session() const { return m_session; }

    // Shorthands for what the session holds.
    FileSystemService& fileSystem() const;
    Prompter& prompter() const;
    // None: the beep stands in for every sound.
    SoundPlayer* sound() const;
    void openWithShell(const std::string& target) const;
    // The game directory as a path text; the placeholder text while there
    // is none.
    std::string gameDirectory() const;
    const std::string& pellorDirectory() const;
    // The lock a writing operation holds for its whole run; null after a
    // warning box when another Pellor writes.
    std::shared_ptr<WriteLock> lockForWriting(WriteActivity activity, const QString& mod) const;
    // Why names on the disk are not listed, told once per name in the process.
    void sayNotListed(const std::vector<std::string>& reasons) const;
    // The mod library every list shows, and its selected mod ("" with none).
    ModListModel& mods() const;
    QString selectedModText() const;

    // What the details panel shows; nothing without a main window.
    virtual PanelCaptions panelCaptions() const;

signals:
    void panelFilled(const PanelCaptions& captions);

private:
    Session& m_session;
};

} // namespace pellor
