// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/WindowContext.h"

namespace pellor {

class MainWindow;

// The secondary windows' view of the main window: its services and
// directories, its mod list and details panel, whose signals it passes on.
class MainWindowContext final : public WindowContext {
    Q_OBJECT

public:
    explicit MainWindowContext(MainWindow& main);

    FileSystemService& fileSystem() const override;
    Prompter& prompter() const override;
    SoundPlayer* sound() const override;
    void openWithShell(const std::string& target) const override;
    const std::string& gameDirectory() const override;
    const std::string& pellorDirectory() const override;
    std::shared_ptr<WriteLock> lockForWriting(WriteActivity activity,
                                              const QString& mod) const override;
    void sayNotListed(const std::vector<std::string>& reasons) const override;
    QStringList modNames() const override;
    QString selectedModText() const override;
    bool showsNoModsLine() const override;
    PanelCaptions panelCaptions() const override;

private:
    MainWindow& m_main;
};

} // namespace pellor
