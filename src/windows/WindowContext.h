// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/WriteLock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace pellor {

class FileSystemService;
class Prompter;
class SoundPlayer;

// The game directory while none is known, as the main window shows it.
inline constexpr const char* NoGameDirectory = "(Armada II directory not found)";

// The five captions of the details panel, as set (with their "&" marks
// unprocessed).
struct PanelCaptions {
    QString makerValue;
    QString descriptionValue;
    QString otherValue;
    QString otherHeadingValue;
    QString versionValue;
};

// What a secondary window may use of the program around it: the services,
// the two directories, and a read-only view of the main window's mod list
// and details panel, whose changes the signals tell while they happen.
// What a window does to the main window it tells through signals of its own.
class WindowContext : public QObject {
    Q_OBJECT

public:
    ~WindowContext() override;

    virtual FileSystemService& fileSystem() const = 0;
    virtual Prompter& prompter() const = 0;
    // None: the beep stands in for every sound.
    virtual SoundPlayer* sound() const = 0;
    virtual void openWithShell(const std::string& target) const = 0;
    virtual const std::string& gameDirectory() const = 0;
    virtual const std::string& pellorDirectory() const = 0;
    // The lock a writing operation holds for its whole run; null after a
    // warning box when another Pellor writes.
    virtual std::shared_ptr<WriteLock> lockForWriting(WriteActivity activity,
                                                      const QString& mod) const = 0;
    // Why names on the disk are not listed, told once per name in the process.
    virtual void sayNotListed(const std::vector<std::string>& reasons) const = 0;

    // The mods of the main list in list order (none while it shows its
    // placeholder line), its selected mod ("" with none, and with that line
    // selected), and the captions its details panel shows.
    virtual QStringList modNames() const = 0;
    virtual QString selectedModText() const = 0;
    // The main list shows only its placeholder line: there is no mod. A mod
    // folder of the line's name is a mod like any other.
    virtual bool showsNoModsLine() const = 0;
    virtual PanelCaptions panelCaptions() const = 0;

signals:
    void modListCleared();               // the scan starts over
    void modListed(const QString& name); // one mod, in list order
    void modListRebuilt();               // every mod is listed
    void panelFilled(const PanelCaptions& captions);
};

} // namespace pellor
